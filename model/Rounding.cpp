#include "model/Rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;  // below pi by less than 1.3e-16

Interval emptyInterval() noexcept {
  Interval none;
  none.setEmpty(true);
  return none;
}

// Bounds from two doubles that may coincide; never a NaN here.
Interval hull(double lo, double hi) noexcept {
  return Interval(lo, hi);
}

// A C library result moved outward as the outward exp is: the library's
// log, sin and cos have the same documented error.
double widenedDown(double v) noexcept {
  for (int i = 0; i < outward::kExpSteps; ++i) {
    v = outward::nextDown(v);
  }
  return v;
}
double widenedUp(double v) noexcept {
  for (int i = 0; i < outward::kExpSteps; ++i) {
    v = outward::nextUp(v);
  }
  return v;
}

// [m, M]^n for 0 <= m <= M and n >= 1, by outward products.
Interval powerOfNonNegative(const Interval& x, unsigned n) noexcept {
  Interval result(1.0);
  Interval base = x;
  while (true) {
    if ((n & 1U) != 0) {
      result = outward::mul(result, base);
    }
    n >>= 1U;
    if (n == 0) {
      return result;
    }
    base = outward::sqr(base);
  }
}

// Whether [a, b] may hold phase + 2 k pi for some integer k; true when in
// doubt, so that a bound of 1 or -1 is added where it might belong.
bool mayHoldPhase(double a, double b, double phase) noexcept {
  const double turn = 2 * kPi;
  const double u = (a - phase) / turn;
  const double v = (b - phase) / turn;
  const double slack = 1e-9 * (1 + std::max(std::fabs(u), std::fabs(v)));
  return std::ceil(u - slack) <= std::floor(v + slack);
}

// sin (phase pi/2) or cos (phase 0) of [a, b] from the bounds' values and
// the extremes it may hold; widen widens the bounds' values outward.
Interval periodic(const Interval& x, double (*f)(double), double maxPhase, bool widen) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  if (!(b - a < 6) || std::fabs(a) > 1e9 || std::fabs(b) > 1e9) {
    return Interval(-1.0, 1.0);
  }
  const double fa = f(a);
  if (!x.nonDegenerate()) {
    return widen ? hull(std::max(widenedDown(fa), -1.0), std::min(widenedUp(fa), 1.0))
                 : Interval(fa);
  }
  const double fb = f(b);
  double lo = std::min(fa, fb);
  double hi = std::max(fa, fb);
  if (widen) {
    lo = std::max(widenedDown(lo), -1.0);
    hi = std::min(widenedUp(hi), 1.0);
  }
  if (mayHoldPhase(a, b, maxPhase)) {
    hi = 1;
  }
  if (mayHoldPhase(a, b, maxPhase + kPi)) {
    lo = -1;
  }
  return hull(lo, hi);
}

Interval absOf(const Interval& x) noexcept {
  if (x.empty() || x.inf() >= 0) {
    return copyOf(x);
  }
  if (x.sup() <= 0) {
    return -x;
  }
  return Interval(0.0, std::max(-x.inf(), x.sup()));
}

}  // namespace

// ---- nearest

Interval NearestArithmetic::log(const Interval& x, bool& total) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (!(x.inf() > 0)) {
    total = false;
  }
  if (!(x.sup() > 0)) {
    return emptyInterval();
  }
  const double lo = x.inf() > 0 ? std::log(x.inf()) : -kUnbounded;
  return hull(lo, std::log(x.sup()));
}

Interval NearestArithmetic::pow(const Interval& x, int n, bool& total) noexcept {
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
  if (n < 0) {
    return div(Interval(1.0), pow(x, -n, total), total);
  }
  const double a = x.inf();
  const double b = x.sup();
  const double e = n;
  if (!x.nonDegenerate()) {
    return Interval(std::pow(a, e));
  }
  if (n % 2 != 0 || a >= 0) {
    return hull(std::pow(a, e), std::pow(b, e));
  }
  if (b <= 0) {
    return hull(std::pow(b, e), std::pow(a, e));
  }
  return hull(0.0, std::pow(std::max(-a, b), e));  // 0 inside: never below 0
}

Interval NearestArithmetic::abs(const Interval& x) noexcept {
  return absOf(x);
}

Interval NearestArithmetic::sin(const Interval& x) noexcept {
  return periodic(
      x, [](double v) { return std::sin(v); }, kPi / 2, false);
}

Interval NearestArithmetic::cos(const Interval& x) noexcept {
  return periodic(
      x, [](double v) { return std::cos(v); }, 0, false);
}

// ---- outward

Interval OutwardArithmetic::log(const Interval& x, bool& total) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (!(x.inf() > 0)) {
    total = false;
  }
  if (!(x.sup() > 0)) {
    return emptyInterval();
  }
  const double lo = x.inf() > 0 ? widenedDown(std::log(x.inf())) : -kInf;
  return hull(lo, widenedUp(std::log(x.sup())));
}

Interval OutwardArithmetic::pow(const Interval& x, int n, bool& total) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (n == 0) {
    return Interval(1.0);
  }
  if (n == 2) {
    return outward::sqr(x);
  }
  if (n < 0) {
    return div(Interval(1.0), pow(x, -n, total), total);
  }
  const auto e = static_cast<unsigned>(n);
  const double a = x.inf();
  const double b = x.sup();
  if (a >= 0) {
    return powerOfNonNegative(x, e);
  }
  const Interval negated = outward::neg(x);
  if (b <= 0) {
    const Interval p = powerOfNonNegative(negated, e);
    return n % 2 != 0 ? outward::neg(p) : p;
  }
  // 0 inside: an even power is never below 0, an odd one spans both ends.
  if (n % 2 == 0) {
    return hull(0.0, powerOfNonNegative(Interval(std::max(-a, b)), e).sup());
  }
  return hull(-powerOfNonNegative(Interval(-a), e).sup(), powerOfNonNegative(Interval(b), e).sup());
}

Interval OutwardArithmetic::abs(const Interval& x) noexcept {
  return absOf(x);
}

Interval OutwardArithmetic::sin(const Interval& x) noexcept {
  return periodic(
      x, [](double v) { return std::sin(v); }, kPi / 2, true);
}

Interval OutwardArithmetic::cos(const Interval& x) noexcept {
  return periodic(
      x, [](double v) { return std::cos(v); }, 0, true);
}
