#include "model/Rounding.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;  // below pi by less than 1.3e-16

double down(double v) noexcept {
  return std::nextafter(v, -kInf);
}
double up(double v) noexcept {
  return std::nextafter(v, kInf);
}

Interval emptyInterval() noexcept {
  Interval none;
  none.setEmpty(true);
  return none;
}

// Bounds from two doubles that may coincide; never a NaN here.
Interval hull(double lo, double hi) noexcept {
  return Interval(lo, hi);
}

// Products and sums far from underflow are exact up to an error that an
// error-free transformation gives exactly; near underflow (or overflow) the
// result is widened by one step instead.
constexpr double kTiny = 0x1p-900;

// a + b rounded downward (dir < 0) or upward (dir > 0).
double addRounded(double a, double b, int dir) noexcept {
  const double s = a + b;
  if (!std::isfinite(s)) {
    if (std::isinf(a) || std::isinf(b)) {
      return s;  // an unbounded operand: the sum is exact
    }
    return dir < 0 ? (s > 0 ? DBL_MAX : -kInf) : (s > 0 ? kInf : -DBL_MAX);
  }
  const double bb = s - a;
  const double err = (a - (s - bb)) + (b - bb);
  if (err == 0) {
    return s;
  }
  return (dir < 0) == (err < 0) ? (dir < 0 ? down(s) : up(s)) : s;
}

// a * b rounded downward or upward; 0 times an unbounded bound is 0.
double mulRounded(double a, double b, int dir) noexcept {
  if (a == 0 || b == 0) {
    return 0;
  }
  const double p = a * b;
  if (std::isinf(a) || std::isinf(b)) {
    return p;
  }
  if (!std::isfinite(p)) {
    return dir < 0 ? (p > 0 ? DBL_MAX : -kInf) : (p > 0 ? kInf : -DBL_MAX);
  }
  if (std::fabs(p) < kTiny) {
    return dir < 0 ? down(p) : up(p);
  }
  const double err = std::fma(a, b, -p);
  if (err == 0) {
    return p;
  }
  return (dir < 0) == (err < 0) ? (dir < 0 ? down(p) : up(p)) : p;
}

// a / b rounded downward or upward, b != 0.
double divRounded(double a, double b, int dir) noexcept {
  if (a == 0) {
    return 0;
  }
  if (std::isinf(a) && std::isinf(b)) {
    return dir < 0 ? -kInf : kInf;  // no bound known: the widest
  }
  const double q = a / b;
  if (std::isinf(a) || std::isinf(b)) {
    return q;
  }
  if (!std::isfinite(q)) {
    return dir < 0 ? (q > 0 ? DBL_MAX : -kInf) : (q > 0 ? kInf : -DBL_MAX);
  }
  if (std::fabs(q) < kTiny || std::fabs(a) < kTiny) {
    return dir < 0 ? down(q) : up(q);
  }
  // a = q b + r exactly, so a / b = q + r / b.
  const double r = std::fma(-q, b, a);
  if (r == 0) {
    return q;
  }
  const bool above = (r > 0) == (b > 0);  // the exact quotient lies above q
  return dir < 0 ? (above ? q : down(q)) : (above ? up(q) : q);
}

// x^n for x >= 0 and n >= 1, each product rounded the same way.
double powRounded(double x, unsigned n, int dir) noexcept {
  double result = 1;
  double base = x;
  while (true) {
    if ((n & 1U) != 0) {
      result = mulRounded(result, base, dir);
    }
    n >>= 1U;
    if (n == 0) {
      return result;
    }
    base = mulRounded(base, base, dir);
  }
}

// A C library result widened by two steps each way, within [floor, ceiling].
Interval widened(double lo, double hi, double floor, double ceiling) noexcept {
  return hull(std::max(down(down(lo)), floor), std::min(up(up(hi)), ceiling));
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
    return widen ? hull(std::max(down(down(fa)), -1.0), std::min(up(up(fa)), 1.0)) : Interval(fa);
  }
  const double fb = f(b);
  double lo = std::min(fa, fb);
  double hi = std::max(fa, fb);
  if (widen) {
    lo = std::max(down(down(lo)), -1.0);
    hi = std::min(up(up(hi)), 1.0);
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

Interval OutwardArithmetic::add(const Interval& x, const Interval& y) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (y.empty()) {
    return copyOf(y);
  }
  return hull(addRounded(x.inf(), y.inf(), -1), addRounded(x.sup(), y.sup(), 1));
}

Interval OutwardArithmetic::sub(const Interval& x, const Interval& y) noexcept {
  return add(x, -y);
}

Interval OutwardArithmetic::mul(const Interval& x, const Interval& y) noexcept {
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
  const double lo = std::min(std::min(mulRounded(a, c, -1), mulRounded(a, d, -1)),
                             std::min(mulRounded(b, c, -1), mulRounded(b, d, -1)));
  const double hi = std::max(std::max(mulRounded(a, c, 1), mulRounded(a, d, 1)),
                             std::max(mulRounded(b, c, 1), mulRounded(b, d, 1)));
  return hull(lo, hi);
}

Interval OutwardArithmetic::div(const Interval& x, const Interval& y, bool& total) noexcept {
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
  if (!(c > 0 || d < 0)) {
    total = false;
    if (!(c < 0 || d > 0)) {
      return emptyInterval();  // y is 0: defined nowhere
    }
    if (a == 0 && b == 0) {
      return Interval(0.0);
    }
    // 0 at one end of y: the quotients over the rest of y make a half line
    // when x keeps one sign.
    if (c == 0) {  // y in (0, d]
      if (a >= 0) {
        return hull(divRounded(a, d, -1), kInf);
      }
      if (b <= 0) {
        return hull(-kInf, divRounded(b, d, 1));
      }
    } else if (d == 0) {  // y in [c, 0)
      if (a >= 0) {
        return hull(-kInf, divRounded(a, c, 1));
      }
      if (b <= 0) {
        return hull(divRounded(b, c, -1), kInf);
      }
    }
    return hull(-kInf, kInf);
  }
  const double lo = std::min(std::min(divRounded(a, c, -1), divRounded(a, d, -1)),
                             std::min(divRounded(b, c, -1), divRounded(b, d, -1)));
  const double hi = std::max(std::max(divRounded(a, c, 1), divRounded(a, d, 1)),
                             std::max(divRounded(b, c, 1), divRounded(b, d, 1)));
  return hull(lo, hi);
}

Interval OutwardArithmetic::sqr(const Interval& x) noexcept {
  bool total = true;
  return pow(x, 2, total);
}

Interval OutwardArithmetic::sqrt(const Interval& x, bool& total) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (!(x.inf() >= 0)) {
    total = false;
  }
  if (!(x.sup() >= 0)) {
    return emptyInterval();
  }
  // sqrt is correctly rounded: the exact root lies on the side its square
  // says.
  const auto rounded = [](double v, int dir) {
    const double r = std::sqrt(v);
    if (r == 0 || std::isinf(r)) {
      return r;
    }
    if (r < kTiny) {
      return dir < 0 ? down(r) : up(r);
    }
    const double err = std::fma(r, r, -v);  // r^2 - v
    if (err == 0) {
      return r;
    }
    return dir < 0 ? (err > 0 ? down(r) : r) : (err < 0 ? up(r) : r);
  };
  return hull(rounded(std::max(x.inf(), 0.0), -1), rounded(x.sup(), 1));
}

Interval OutwardArithmetic::exp(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  return widened(std::exp(x.inf()), std::exp(x.sup()), 0, kInf);
}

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
  const double lo = x.inf() > 0 ? std::log(x.inf()) : -kInf;
  return widened(lo, std::log(x.sup()), -kInf, kInf);
}

Interval OutwardArithmetic::pow(const Interval& x, int n, bool& total) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (n == 0) {
    return Interval(1.0);
  }
  if (n < 0) {
    return div(Interval(1.0), pow(x, -n, total), total);
  }
  const auto e = static_cast<unsigned>(n);
  const double a = x.inf();
  const double b = x.sup();
  if (n % 2 != 0) {  // increasing
    const double lo = a < 0 ? -powRounded(-a, e, 1) : powRounded(a, e, -1);
    const double hi = b < 0 ? -powRounded(-b, e, -1) : powRounded(b, e, 1);
    return hull(lo, hi);
  }
  if (a >= 0) {
    return hull(powRounded(a, e, -1), powRounded(b, e, 1));
  }
  if (b <= 0) {
    return hull(powRounded(-b, e, -1), powRounded(-a, e, 1));
  }
  return hull(0.0, powRounded(std::max(-a, b), e, 1));  // 0 inside: never below 0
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
