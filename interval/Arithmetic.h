#pragma once

#include "interval/Interval.h"

// Interval arithmetic, each bound one double operation rounded to nearest
// (no outward rounding). For two operands: an empty x gives a copy of x,
// otherwise an empty y gives a copy of y.

// Lower sum, then the upper one if either operand is proper; the copy rule
// turns the result into a point when both sums round to the same value.
[[nodiscard]] Interval operator+(const Interval& x, const Interval& y) noexcept;
// Empty: a copy of x.
[[nodiscard]] Interval operator-(const Interval& x) noexcept;
// x + (-y), so an empty y is passed on as it stands.
[[nodiscard]] Interval operator-(const Interval& x, const Interval& y) noexcept;
[[nodiscard]] Interval operator*(const Interval& x, const Interval& y) noexcept;
// A divisor that contains or touches 0, or the point 0, gives the whole line
// [-99999999, 99999999].
[[nodiscard]] Interval operator/(const Interval& x, const Interval& y) noexcept;

// Square; the lower bound is exactly 0 when 0 lies strictly inside x.
[[nodiscard]] Interval sqr(const Interval& x) noexcept;
// Square root of the part of x at or above 0; empty when x lies below 0.
[[nodiscard]] Interval sqrt(const Interval& x) noexcept;
// Exponential; a bound above 20 gives the cap 99999999 instead.
[[nodiscard]] Interval exp(const Interval& x) noexcept;
// [inf - eps, sup + eps] with x's empty flag; a point when both come out equal.
[[nodiscard]] Interval inflate(const Interval& x, double eps) noexcept;

inline constexpr double kUnbounded = 99999999.0;
inline constexpr double kExpCap = 99999999.0;
