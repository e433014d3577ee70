#pragma once

#include <string>

#include "estimator/RunRecord.h"

// Guaranteed bounds, computed and printed so that they stay guarantees: a
// lower bound never comes out above the exact value, an upper bound never
// below. Qt-free.

// The side of the exact value a bound lies on.
enum class Toward : bool { Down, Up };

// a + b and a * b rounded toward: the doubles' own sum and product when
// exact, else the neighbour on that side. Finite operands whose result does
// not overflow.
[[nodiscard]] double addToward(double a, double b, Toward toward) noexcept;
[[nodiscard]] double mulToward(double a, double b, Toward toward) noexcept;

// The area of the box, rounded toward: its widths and their product each
// rounded the same way.
[[nodiscard]] double areaToward(const BoxBounds& b, Toward toward) noexcept;

// A sum rounded toward one side at every addition: a lower or an upper
// bound of the exact sum of what was added.
class DirectedSum {
 public:
  explicit DirectedSum(Toward toward) noexcept : toward_(toward) {}
  void add(double x) noexcept { sum_ = addToward(sum_, x, toward_); }
  [[nodiscard]] double value() const noexcept { return sum_; }

 private:
  Toward toward_;
  double sum_ = 0;
};

// The value as printf's %.Ng writes it (N significant digits, trailing
// zeros dropped), but rounded toward instead of to nearest, from the
// double's exact decimal expansion: the text of a lower bound is never above
// it, that of an upper bound never below. "nan", "inf" and "-inf" as printf.
[[nodiscard]] std::string boundText(double value, Toward toward, int significant = 6);
