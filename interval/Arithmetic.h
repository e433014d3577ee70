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
// Natural logarithm of the part of x above 0: a lower bound at or below 0
// gives -99999999; empty when x lies at or below 0.
[[nodiscard]] Interval log(const Interval& x) noexcept;
// x^n for n >= 0 from std::pow of the bounds: the point 1 for n = 0, a copy
// of x for 1, sqr(x) for 2; an even power of an x across 0 starts at 0.
[[nodiscard]] Interval pow(const Interval& x, int n) noexcept;
// Absolute value, exact (no rounding, so the outward arithmetic has it too):
// [0, max(-inf, sup)] for an x across 0.
[[nodiscard]] Interval abs(const Interval& x) noexcept;
// Sine and cosine from the C library's values at the bounds, with 1 or -1
// where an extreme may lie inside (added when in doubt); [-1, 1] for a
// width of 6 or more or a bound beyond 1e9 in magnitude; a point for a point.
[[nodiscard]] Interval sin(const Interval& x) noexcept;
[[nodiscard]] Interval cos(const Interval& x) noexcept;
// [inf - eps, sup + eps] with x's empty flag; a point when both come out equal.
[[nodiscard]] Interval inflate(const Interval& x, double eps) noexcept;

inline constexpr double kUnbounded = 99999999.0;
inline constexpr double kExpCap = 99999999.0;
