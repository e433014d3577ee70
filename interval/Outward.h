#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "interval/Interval.h"

// Interval arithmetic whose every bound is rounded outward, beside the
// round-to-nearest arithmetic of Arithmetic.h: each result encloses the exact
// range of the operation over its operands, so a verdict drawn from it holds
// for the real numbers. No marker values: an unbounded result has infinite
// bounds. Empty operands are passed on as in Arithmetic.h (x first).
//
// Directed rounding: each bound is computed rounded to nearest, as
// everywhere else in the program, and then moved one representable double
// outward. IEEE 754 rounds +, -, *, / and sqrt correctly, so the exact value
// lies within half a step of the nearest double and one step is an enclosure
// (too wide by at most one step). Switching the rounding mode with fesetround
// instead would need every operation kept out of constant folding and code
// motion (GCC honours neither FENV_ACCESS nor, without -frounding-math, the
// mode), would also change what the C library's exp computes, and would
// leak into everything else the thread does; the one-step widening is plain
// code that means the same folded or not, fused or not (the build keeps
// -ffp-contract=off in any case).
//
// exp: the C library's exp, widened. glibc does not round exp correctly; its
// manual lists the largest error its tests have found for exp on x86-64 as
// 1 ulp. Each bound is moved kExpSteps doubles outward: an error of one ulp
// is at most two steps at a power of two, so four leave a margin as large
// again. MPFR would prove the bound, but its exp costs about 200 times the C
// library's (1.2 us against 6 ns per call here) and the test calls it twelve
// times per box; the property test checks the widened bounds against MPFI
// at 200 bits instead, adversarial arguments included.

// Which arithmetic a run's inclusion test uses.
enum class Rounding : std::uint8_t {
  Nearest,  // each bound one double operation rounded to nearest, with the marker values
  Outward,  // every bound rounded outward: every verdict holds for the real numbers
};

// The roundings' keywords, in the order the help lists them.
inline constexpr std::array<std::pair<Rounding, std::string_view>, 2> kRoundingNames{{
    {Rounding::Nearest, "nearest"},
    {Rounding::Outward, "outward"},
}};

// "nearest" or "outward", from kRoundingNames.
[[nodiscard]] const char* roundingName(Rounding rounding) noexcept;

namespace outward {

inline constexpr int kExpSteps = 4;

// The next double above x: +inf and NaN stay, both zeros give the smallest
// subnormal. nextDown is its mirror. Inline: every bound takes one.
[[nodiscard]] inline double nextUp(double x) noexcept {
  if (!(x < std::numeric_limits<double>::infinity())) {
    return x;  // +inf or NaN
  }
  if (x == 0) {
    return std::numeric_limits<double>::denorm_min();
  }
  // Away from zero for a positive x, towards it for a negative one: the
  // encoding of doubles of one sign is ordered like their values.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  return std::bit_cast<double>(x > 0 ? bits + 1 : bits - 1);
}
[[nodiscard]] inline double nextDown(double x) noexcept {
  return -nextUp(-x);
}

[[nodiscard]] Interval add(const Interval& x, const Interval& y) noexcept;
[[nodiscard]] Interval neg(const Interval& x) noexcept;
[[nodiscard]] Interval sub(const Interval& x, const Interval& y) noexcept;
// A bound product 0 * inf counts as 0: the infinite bound is no member.
[[nodiscard]] Interval mul(const Interval& x, const Interval& y) noexcept;
// A divisor with 0 at one end gives a half line, e.g. [1, 2] / [0, 1] is
// [1, +inf] and [0, 1] / [0, 1] is [0, +inf]; a divisor with 0 inside, or
// the point 0, gives the whole line [-inf, +inf].
[[nodiscard]] Interval div(const Interval& x, const Interval& y) noexcept;
// Lower bound at least 0; exactly 0 when 0 lies in x.
[[nodiscard]] Interval sqr(const Interval& x) noexcept;
// Square root of the part of x at or above 0; empty when x lies below 0.
[[nodiscard]] Interval sqrt(const Interval& x) noexcept;
// Lower bound at least 0; +inf where the exponential overflows.
[[nodiscard]] Interval exp(const Interval& x) noexcept;
// Natural logarithm of the part of x above 0, the C library's widened as exp
// is (its documented error is exp's): -inf for a lower bound at or below 0;
// empty when x lies at or below 0.
[[nodiscard]] Interval log(const Interval& x) noexcept;
// x^n for n >= 0 by outward products: the point 1 for n = 0, sqr(x) for 2;
// an even power of an x across 0 starts at 0.
[[nodiscard]] Interval pow(const Interval& x, int n) noexcept;
// The round-to-nearest sine and cosine of Arithmetic.h with each bound
// widened as exp is, within [-1, 1]: the 1 or -1 of an extreme stays.
[[nodiscard]] Interval sin(const Interval& x) noexcept;
[[nodiscard]] Interval cos(const Interval& x) noexcept;

// The tightest interval of doubles around the decimal text: the point when
// the decimal is a double (0, -1, 0.5, 2), otherwise the two doubles either
// side of it (0.2, 6.283). Text: an optional '-', digits, and an optional '.'
// with digits; anything else gives the whole line.
[[nodiscard]] Interval enclose(std::string_view decimal);

// Inclusion of y in a measurement [l, u] known through enclosures of its
// bounds, l in lower and u in upper: TriTrue only when y lies in [l, u]
// whatever l and u are (within [lower.sup, upper.inf]), TriFalse only when
// it misses every such [l, u] (below lower.inf or above upper.sup). An empty
// y is TriFalse; a NaN bound leaves it undecided.
[[nodiscard]] TriBool inside(const Interval& y, const Interval& lower,
                             const Interval& upper) noexcept;

}  // namespace outward
