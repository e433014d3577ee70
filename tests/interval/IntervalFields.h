#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "IntervalPrinting.h"
#include "interval/Interval.h"

// The expected raw state of an interval: both stored bounds and both flags.
struct Fields {
  double inf;
  double supField;
  bool nonDegenerate;
  bool empty;
};

inline constexpr double kPointMarker = -999.0;
inline constexpr double kBig = 99999999.0;

// A point made by the point constructor (sup field holds the marker).
constexpr Fields pointFields(double v) {
  return {v, kPointMarker, false, false};
}
// A point made by the hull constructor from two equal values.
constexpr Fields hullPointFields(double v) {
  return {v, v, false, false};
}
constexpr Fields properFields(double lo, double hi) {
  return {lo, hi, true, false};
}
constexpr Fields wholeLineFields() {
  return {-kBig, kBig, true, false};
}

inline std::ostream& operator<<(std::ostream& os, const Fields& f) {
  const std::streamsize precision = os.precision(17);
  os << '[' << f.inf << ", " << f.supField << ']' << (f.nonDegenerate ? " nonDegenerate" : " point")
     << (f.empty ? " empty" : "");
  os.precision(precision);
  return os;
}

// Exact comparison; two NaNs count as the same value.
inline bool sameDouble(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

inline ::testing::AssertionResult hasFields(const Interval& x, const Fields& want) {
  if (sameDouble(x.inf(), want.inf) && sameDouble(x.supField(), want.supField) &&
      x.nonDegenerate() == want.nonDegenerate && x.empty() == want.empty) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << x << ", want " << want;
}

// Bit-for-bit equality of the raw state, for "unchanged" and "copied" checks.
inline ::testing::AssertionResult sameFields(const Interval& got, const Interval& want) {
  return hasFields(got, {want.inf(), want.supField(), want.nonDegenerate(), want.empty()});
}

// Writes an arbitrary raw state into x in place. Intervals whose flag the copy
// rule would clear (proper, equal bounds) must be built like this: returning
// one by value may run the copy constructor.
inline void setRaw(Interval& x, const Fields& f) {
  x = Interval();
  x.setNonDegenerate(true);
  x.setSup(f.supField);
  x.setInf(f.inf);
  x.setNonDegenerate(f.nonDegenerate);
  x.setEmpty(f.empty);
}

// A proper interval whose inf has been moved above its sup by setInf; the
// bounds differ, so copies of it keep the flag.
inline Interval crossed(double lo, double hi, double newInf) {
  Interval x(lo, hi);
  x.setInf(newInf);
  return x;
}

// x flagged empty; only for operands the copy rule leaves alone.
inline Interval emptied(Interval x) {
  x.setEmpty(true);
  return x;
}
