/*
 * Computes arithmetic and elementary functions on intervals by working out, from signs or
 * monotonicity, which operand bounds give the two extremes of the result. Apart from inflate, the
 * functions pass an empty operand on before using its bounds, because an empty interval still
 * carries numbers. Results built from two bounds rely on the Interval constructor to order them
 * and to turn equal ones into a point. Subtraction goes through addition, division by a point
 * through multiplication, and sine and cosine share one routine.
 */
#include "interval/Arithmetic.h"

#include <algorithm>
#include <cmath>

namespace {

// The bounds are ordinary finite numbers and later operations do not clamp them: the sum of two
// whole lines is [-199999998, 199999998].
Interval wholeLine() noexcept {
  return Interval(-kUnbounded, kUnbounded);
}

// Sign class of an interval's bounds for the case tables.
enum class Sign { NonNegative, Mixed, NonPositive };

constexpr double kPi = 3.141592653589793;  // below pi by less than 1.3e-16

// Bounds from two doubles that may coincide; never a NaN here.
Interval hull(double lo, double hi) noexcept {
  return Interval(lo, hi);
}

// Whether [a, b] may hold phase + 2 k pi for some integer k; true when in
// doubt, so that a bound of 1 or -1 is added where it might belong.
bool mayHoldPhase(double a, double b, double phase) noexcept {
  const double turn = 2 * kPi;
  const double u = (a - phase) / turn;
  const double v = (b - phase) / turn;
  // Counted in turns and growing with the bounds, so that rounding errs towards true; for bounds
  // near 1e9 it reaches about 0.16 of a turn.
  const double slack = 1e-9 * (1 + std::max(std::fabs(u), std::fabs(v)));
  return std::ceil(u - slack) <= std::floor(v + slack);
}

// sin (phase pi/2) or cos (phase 0) of [a, b] from the bounds' values and
// the extremes it may hold.
Interval periodic(const Interval& x, double (*f)(double), double maxPhase) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  // The negated comparison also sends a NaN width here. The limit of 6 lies just under a full turn
  // of about 6.28.
  if (!(b - a < 6) || std::fabs(a) > 1e9 || std::fabs(b) > 1e9) {
    return Interval(-1.0, 1.0);
  }
  const double fa = f(a);
  if (!x.nonDegenerate()) {
    return Interval(fa);
  }
  const double fb = f(b);
  double lo = std::min(fa, fb);
  double hi = std::max(fa, fb);
  // The bounds' values miss an extreme between them. For the sine of [1, 2] they are about 0.84
  // and 0.91, but pi/2 lies inside, so hi becomes 1; 3 pi/2 does not, so lo stays 0.84.
  if (mayHoldPhase(a, b, maxPhase)) {
    hi = 1;
  }
  if (mayHoldPhase(a, b, maxPhase + kPi)) {
    lo = -1;
  }
  return hull(lo, hi);
}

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
    // The flag has to be set before the upper bound, since setSup does nothing on a point.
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
    return Interval(-x.sup(), -x.inf());
  }
  return Interval(-x.inf());
}

Interval operator-(const Interval& x, const Interval& y) noexcept {
  // The operands count as independent, so a proper x minus itself is not 0: [1, 2] - [1, 2] gives
  // [-1, 1].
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
  // Mixed means strictly across 0; an interval that ends at 0 counts as NonPositive, and the point
  // 0 as NonNegative. A point beside a proper operand uses the same table with both its bounds
  // equal.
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
          // Either pair can win: [-2, 3] * [-1, 4] compares -3 with -8 and 12 with 2, giving [-8,
          // 12].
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
  // This has to precede the test for a zero divisor: emptyInterval() is the point 0 with a flag
  // and would otherwise give the whole line.
  if (y.empty()) {
    return copyOf(y);
  }
  if (!y.nonDegenerate()) {
    const double v = y.pointValue();
    if (v < 0 || v > 0) {
      // Two roundings per bound, one for the reciprocal and one for the product. A divisor of 0 or
      // NaN fails the test above and gets the whole line.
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
    if (b < 0) {  // [-] / [+]
      return Interval(a / c, b / d);
    }
    // The divisor bound nearest 0 gives both extremes: [-2, 6] / [2, 4] is [-1, 3].
    return Interval(a / c, b / c);  // [-+] / [+]
  }
  if (d >= 0) {  // the divisor contains or touches 0
    return wholeLine();
  }
  // Here c and d are both below 0, so dividing reverses the order: [2, 6] / [-2, -1] is [-6, -1].
  if (a >= 0) {  // [+] / [-]
    return Interval(b / d, a / c);
  }
  if (b < 0) {  // [-] / [-]
    return Interval(b / c, a / d);
  }
  return Interval(b / d, a / d);  // [-+] / [-]
}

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
    // The bound of larger magnitude gives the top, so [-2, 3] becomes [0, 9]; the product x * x
    // would give [-6, 9], as it treats its factors as independent.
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
  if (!(b >= 0)) {
    Interval none;
    none.setEmpty(true);
    return none;
  }
  // Cuts off the negative part, so [-4, 9] gives [0, 3].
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

Interval log(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (!(x.sup() > 0)) {
    return emptyInterval();
  }
  // The logarithm of the smallest positive double is about -744, so the substitute stays below
  // that of any positive bound.
  const double lo = x.inf() > 0 ? std::log(x.inf()) : -kUnbounded;
  return hull(lo, std::log(x.sup()));
}

Interval pow(const Interval& x, int n) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (n == 0) {
    return Interval(1.0);
  }
  if (n == 1) {
    return copyOf(x);
  }
  if (n == 2) {
    return ::sqr(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  const double e = n;
  if (!x.nonDegenerate()) {
    return Interval(std::pow(a, e));
  }
  // Odd powers rise everywhere and even ones from 0 up, so the bounds map in order: [-2, 3] to the
  // third is [-8, 27].
  if (n % 2 != 0 || a >= 0) {
    return hull(std::pow(a, e), std::pow(b, e));
  }
  if (b <= 0) {
    return hull(std::pow(b, e), std::pow(a, e));
  }
  // The end farther from 0 sets the top: [-3, 2] to the fourth is [0, 81].
  return hull(0.0, std::pow(std::max(-a, b), e));  // 0 inside: never below 0
}

Interval abs(const Interval& x) noexcept {
  if (x.empty() || x.inf() >= 0) {
    return copyOf(x);
  }
  if (x.sup() <= 0) {
    return -x;
  }
  return Interval(0.0, std::max(-x.inf(), x.sup()));
}

Interval sin(const Interval& x) noexcept {
  // Sine peaks at pi/2; periodic finds the minimum half a turn later. The lambda picks the double
  // overload and converts to the plain function pointer that periodic takes.
  return periodic(
      x, [](double v) { return std::sin(v); }, kPi / 2);
}

Interval cos(const Interval& x) noexcept {
  return periodic(
      x, [](double v) { return std::cos(v); }, 0);
}

Interval inflate(const Interval& x, double eps) noexcept {
  Interval t(x.inf() - eps, x.sup() + eps);
  t.setEmpty(x.empty());
  // Forces the proper flag so that the copy rule alone decides: the point 5 with eps 0 ends as a
  // point again.
  t.setNonDegenerate(true);
  return copyOf(t);
}
