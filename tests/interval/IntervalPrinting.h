#pragma once

#include <ios>
#include <ostream>

#include "interval/Box.h"
#include "interval/Interval.h"

// gtest printers that show the raw state: a point's sup field (normally -999)
// and both flags, with every digit, so a failure shows what actually differs.

inline std::ostream& operator<<(std::ostream& os, const Interval& x) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::streamsize precision = os.precision();
  os.precision(17);
  os << '[' << x.inf() << ", " << x.supField() << ']'
     << (x.nonDegenerate() ? " nonDegenerate" : " point") << (x.empty() ? " empty" : "");
  os.flags(flags);
  os.precision(precision);
  return os;
}

inline void PrintTo(const Interval& x, std::ostream* os) {
  *os << x;
}

inline std::ostream& operator<<(std::ostream& os, TriBool t) {
  if (t == TriTrue) {
    return os << "TriTrue";
  }
  if (t == TriFalse) {
    return os << "TriFalse";
  }
  if (t == TriMaybe) {
    return os << "TriMaybe";
  }
  return os << "TriBool(code " << static_cast<int>(t.code()) << ')';
}

inline void PrintTo(TriBool t, std::ostream* os) {
  *os << t;
}

inline std::ostream& operator<<(std::ostream& os, const box& b) {
  os << "box(dim " << b.dim << (b.empty ? ", empty" : "") << ')';
  for (int i = 1; i <= b.dim; ++i) {
    os << (i == 1 ? " " : " x ") << b.item(i);
  }
  return os;
}

inline void PrintTo(const box& b, std::ostream* os) {
  *os << b;
}
