/*
 * Computes sums, products, quotients and elementary functions of intervals in ordinary double
 * arithmetic. The functions deal with empty operands first, then choose which end points give the
 * lower and upper bound, mostly by sign. Subtraction is built from negation and addition, and
 * division by a nonzero point from multiplication, so a change to those carries over. Results pass
 * through the hull constructor or copyOf, which turn equal bounds into a point.
 */
#include "interval/Arithmetic.h"

#include <cmath>

namespace {

Interval wholeLine() noexcept {
  return Interval(-kUnbounded, kUnbounded);
}

// Sign class of an interval's bounds for the case tables.
enum class Sign { NonNegative, Mixed, NonPositive };

}  // namespace

Interval operator+(const Interval& x, const Interval& y) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (y.empty()) {
    return copyOf(y);
  }
  Interval r(x.inf() + y.inf());
  if (x.nonDegenerate() || y.nonDegenerate()) {
    // The flag must be raised before setSup, which does nothing on a point. As sup() of a point is
    // its value, [1, 2] + 3 gives 4 and 5 with no special case.
    r.setNonDegenerate(true);
    r.setSup(x.sup() + y.sup());
  }
  return copyOf(r);
}

Interval operator-(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (x.nonDegenerate()) {
    // Negation reverses the order, so the ends swap: [1, 3] becomes [-3, -1].
    return Interval(-x.sup(), -x.inf());
  }
  return Interval(-x.inf());
}

Interval operator-(const Interval& x, const Interval& y) noexcept {
  return x + (-y);
}

Interval operator*(const Interval& x, const Interval& y) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (y.empty()) {
    return copyOf(y);
  }
  const double a = x.inf();
  const double b = x.sup();
  const double c = y.inf();
  const double d = y.sup();
  if (!x.nonDegenerate() && !y.nonDegenerate()) {
    return Interval(a * c);
  }
  // An end at 0 does not make an interval mixed: [0, 3] is NonNegative and [-3, 0] NonPositive.
  // Mixed means 0 lies strictly inside. A single point operand passes through the same table with
  // both ends equal.
  const Sign sx = a >= 0 ? Sign::NonNegative : (b > 0 ? Sign::Mixed : Sign::NonPositive);
  const Sign sy = c >= 0 ? Sign::NonNegative : (d > 0 ? Sign::Mixed : Sign::NonPositive);
  switch (sx) {
    case Sign::NonNegative:
      switch (sy) {
        case Sign::NonNegative:  // [+] * [+]
          return Interval(a * c, b * d);
        case Sign::NonPositive:  // [+] * [-]
          return Interval(b * c, a * d);
        case Sign::Mixed:  // [+] * [-+]
          // The end of x farther from 0 sets both bounds: [2, 3] * [-1, 4] gives 3 * -1 = -3 and 3
          // * 4 = 12.
          return Interval(b * c, b * d);
      }
      break;
    case Sign::NonPositive:
      switch (sy) {
        case Sign::NonNegative:  // [-] * [+]
          return Interval(a * d, b * c);
        case Sign::NonPositive:  // [-] * [-]
          return Interval(b * d, a * c);
        case Sign::Mixed:  // [-] * [-+]
          return Interval(a * d, a * c);
      }
      break;
    case Sign::Mixed:
      switch (sy) {
        case Sign::NonNegative:  // [-+] * [+]
          return Interval(a * d, b * d);
        case Sign::NonPositive:  // [-+] * [-]
          return Interval(b * c, a * c);
        case Sign::Mixed: {  // [-+] * [-+]: both candidate pairs
          const double ad = a * d;
          const double bc = b * c;
          const double ac = a * c;
          const double bd = b * d;
          // Either pair can win, so both are compared: for [-2, 3] * [-4, 5] the lower bound is
          // the smaller of -10 and -12, the upper the larger of 15 and 8, giving [-12, 15].
          return Interval(bc < ad ? bc : ad, bd > ac ? bd : ac);
        }
      }
      break;
  }
  return wholeLine();  // not reached: every sign pair is handled above
}

Interval operator/(const Interval& x, const Interval& y) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (y.empty()) {
    return copyOf(y);
  }
  if (!y.nonDegenerate()) {
    const double v = y.pointValue();
    // Both comparisons fail for 0 and for NaN, so either one ends in the whole line.
    if (v < 0 || v > 0) {
      return Interval(1.0 / v) * x;
    }
    return wholeLine();
  }
  const double a = x.inf();
  const double b = x.sup();
  const double c = y.inf();
  const double d = y.sup();
  if (c > 0) {
    if (a >= 0) {  // [+] / [+]
      return Interval(a / d, b / c);
    }
    // An x that ends at 0 falls through to the mixed case, which gives the same upper bound of 0.
    if (b < 0) {  // [-] / [+]
      return Interval(a / c, b / d);
    }
    return Interval(a / c, b / c);  // [-+] / [+]
  }
  // Here c is at most 0, so a d of 0 or more means that the divisor includes 0. Below this test it
  // is strictly negative.
  if (d >= 0) {  // the divisor contains or touches 0
    return wholeLine();
  }
  if (a >= 0) {  // [+] / [-]
    return Interval(b / d, a / c);
  }
  if (b < 0) {  // [-] / [-]
    return Interval(b / c, a / d);
  }
  return Interval(b / d, a / d);  // [-+] / [-]
}

// Tighter than x * x, which treats its operands as independent: for [-2, 3] the product gives [-6,
// 9], the square [0, 9].
Interval sqr(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  if (!x.nonDegenerate()) {
    return Interval(a * a);
  }
  if (a >= 0) {
    return Interval(a * a, b * b);
  }
  if (b > 0) {  // 0 strictly inside: the lower bound is exactly 0
    return std::fabs(b) >= std::fabs(a) ? Interval(0.0, b * b) : Interval(0.0, a * a);
  }
  return Interval(a * a, b * b);  // at or below 0; the hull puts b*b first
}

Interval sqrt(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  // Written as a negation so that a NaN upper bound also yields the empty set.
  if (!(b >= 0)) {
    Interval none;
    none.setEmpty(true);
    return none;
  }
  // The negative part is cut off before the root is taken: [-4, 9] gives [0, 3].
  const double lower = a >= 0 ? a : 0.0;
  return Interval(std::sqrt(lower), std::sqrt(b));
}

Interval exp(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double lower = a > 20 ? kExpCap : std::exp(a);
  if (x.nonDegenerate()) {
    const double b = x.sup();
    const double upper = b > 20 ? kExpCap : std::exp(b);
    return Interval(lower, upper);
  }
  return Interval(lower);
}

Interval inflate(const Interval& x, double eps) noexcept {
  Interval t(x.inf() - eps, x.sup() + eps);
  // The constructor makes a non-empty interval, so x's empty flag is carried over by hand.
  t.setEmpty(x.empty());
  t.setNonDegenerate(true);
  return copyOf(t);
}
