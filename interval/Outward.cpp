#include "interval/Outward.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "interval/Arithmetic.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

Interval wholeLine() noexcept {
  return Interval(-kInf, kInf);
}

// A bound rounded to nearest, moved one double outward.
double down(double nearest) noexcept {
  // A lower bound that overflowed to +inf becomes the largest finite double here; -inf stays.
  return outward::nextDown(nearest);
}
double up(double nearest) noexcept {
  return outward::nextUp(nearest);
}

// Exact results keep their bound: a product or quotient with a zero operand,
// a sum with a zero operand, and a sum that comes out 0 (a nonzero sum of
// doubles is at least the smallest subnormal, so it never rounds to 0).
double sumDown(double a, double b) noexcept {
  const double s = a + b;
  return s == 0 || a == 0 || b == 0 ? s : down(s);
}
double sumUp(double a, double b) noexcept {
  const double s = a + b;
  return s == 0 || a == 0 || b == 0 ? s : up(s);
}
double productDown(double a, double b) noexcept {
  // Returning 0 before multiplying keeps 0 * inf from giving NaN. A nonzero product that
  // underflows to 0 is still moved, to minus the smallest subnormal.
  return a == 0 || b == 0 ? 0.0 : down(a * b);
}
double productUp(double a, double b) noexcept {
  return a == 0 || b == 0 ? 0.0 : up(a * b);
}
// b is never 0 here.
double quotientDown(double a, double b) noexcept {
  return a == 0 ? 0.0 : down(a / b);
}
double quotientUp(double a, double b) noexcept {
  return a == 0 ? 0.0 : up(a / b);
}

enum class Sign { NonNegative, Mixed, NonPositive };

Sign signOf(double lower, double upper) noexcept {
  return lower >= 0 ? Sign::NonNegative : (upper > 0 ? Sign::Mixed : Sign::NonPositive);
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

// A round-to-nearest sine or cosine with its bounds widened, within [-1, 1].
Interval widenedPeriodic(const Interval& y) noexcept {
  if (y.empty()) {
    return copyOf(y);
  }
  return hull(std::max(widenedDown(y.inf()), -1.0), std::min(widenedUp(y.sup()), 1.0));
}

// A decimal of the accepted form, split into its parts: the digits before
// the point without leading zeros, those after it without trailing zeros.
struct Decimal {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
  [[nodiscard]] bool zero() const noexcept { return whole.empty() && fraction.empty(); }
};

bool allDigits(std::string_view s) noexcept {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// False unless text is '-'? digits ('.' digits)?.
bool split(std::string_view text, Decimal& d) noexcept {
  // "-007.50" becomes negative, "7" and "5", and "0.0" leaves both parts empty; "5.", ".5" and
  // "1e3" are refused. The parts are views into text, which must outlive d.
  if (!text.empty() && text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
      (point != std::string_view::npos && fraction.empty())) {
    return false;
  }
  while (!whole.empty() && whole.front() == '0') {
    whole.remove_prefix(1);
  }
  while (!fraction.empty() && fraction.back() == '0') {
    fraction.remove_suffix(1);
  }
  d.whole = whole;
  d.fraction = fraction;
  return true;
}

// The sign of |x| - |y|.
int compareMagnitude(const Decimal& x, const Decimal& y) noexcept {
  // With leading zeros gone, more digits mean a larger number, and at equal length character order
  // is numeric order.
  if (x.whole.size() != y.whole.size()) {
    return x.whole.size() < y.whole.size() ? -1 : 1;
  }
  if (const int c = x.whole.compare(y.whole); c != 0) {
    return c < 0 ? -1 : 1;
  }
  const std::size_t n = std::max(x.fraction.size(), y.fraction.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char a = i < x.fraction.size() ? x.fraction[i] : '0';
    const char b = i < y.fraction.size() ? y.fraction[i] : '0';
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
  return 0;
}

// The sign of x - y.
int compare(const Decimal& x, const Decimal& y) noexcept {
  // A zero drops its sign so that -0 equals 0. Between two negatives the order flips: -2 against
  // -1 has magnitude 1 and gives -1.
  const bool xNegative = x.negative && !x.zero();
  const bool yNegative = y.negative && !y.zero();
  if (xNegative != yNegative) {
    return xNegative ? -1 : 1;
  }
  const int magnitude = compareMagnitude(x, y);
  return xNegative ? -magnitude : magnitude;
}

}  // namespace

const char* roundingName(Rounding rounding) noexcept {
  for (const auto& [value, name] : kRoundingNames) {
    if (value == rounding) {
      return name.data();
    }
  }
  return kRoundingNames[0].second.data();
}

namespace outward {

Interval add(const Interval& x, const Interval& y) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (y.empty()) {
    return copyOf(y);
  }
  return Interval(sumDown(x.inf(), y.inf()), sumUp(x.sup(), y.sup()));
}

// Negating a double is exact, so nothing is widened here and sub rounds only once, in add.
Interval neg(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  return Interval(-x.sup(), -x.inf());
}

Interval sub(const Interval& x, const Interval& y) noexcept {
  return add(x, neg(y));
}

Interval mul(const Interval& x, const Interval& y) noexcept {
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
  // The signs fix which endpoint products are extreme, so two products do in all but the last
  // case. [1, 2] * [-3, 4] takes 2 * -3 and 2 * 4: just below -6 to just above 8.
  switch (signOf(a, b)) {
    case Sign::NonNegative:
      switch (signOf(c, d)) {
        case Sign::NonNegative:  // [+] * [+]
          return Interval(productDown(a, c), productUp(b, d));
        case Sign::NonPositive:  // [+] * [-]
          return Interval(productDown(b, c), productUp(a, d));
        case Sign::Mixed:  // [+] * [-+]
          return Interval(productDown(b, c), productUp(b, d));
      }
      break;
    case Sign::NonPositive:
      switch (signOf(c, d)) {
        case Sign::NonNegative:  // [-] * [+]
          return Interval(productDown(a, d), productUp(b, c));
        case Sign::NonPositive:  // [-] * [-]
          return Interval(productDown(b, d), productUp(a, c));
        case Sign::Mixed:  // [-] * [-+]
          return Interval(productDown(a, d), productUp(a, c));
      }
      break;
    case Sign::Mixed:
      switch (signOf(c, d)) {
        case Sign::NonNegative:  // [-+] * [+]
          return Interval(productDown(a, d), productUp(b, d));
        case Sign::NonPositive:  // [-+] * [-]
          return Interval(productDown(b, c), productUp(a, c));
        case Sign::Mixed:  // [-+] * [-+]: both candidate pairs
          // For [-2, 3] * [-4, 5] the lower candidates are -10 and -12, the upper ones 8 and 15;
          // signs alone cannot choose.
          return Interval(std::min(productDown(a, d), productDown(b, c)),
                          std::max(productUp(a, c), productUp(b, d)));
      }
      break;
  }
  return wholeLine();  // not reached: every sign pair is handled above
}

Interval div(const Interval& x, const Interval& y) noexcept {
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
  // [1, 2] / [4, 8] is smallest at 1/8 and largest at 2/4. When x crosses 0, both extremes come
  // from the divisor's end nearest 0: [-2, 4] / [2, 8] takes -2/2 and 4/2.
  if (c > 0) {
    if (a >= 0) {  // [+] / [+]
      return Interval(quotientDown(a, d), quotientUp(b, c));
    }
    if (b < 0) {  // [-] / [+]
      return Interval(quotientDown(a, c), quotientUp(b, d));
    }
    return Interval(quotientDown(a, c), quotientUp(b, c));  // [-+] / [+]
  }
  if (d < 0) {
    if (a >= 0) {  // [+] / [-]
      return Interval(quotientDown(b, d), quotientUp(a, c));
    }
    if (b < 0) {  // [-] / [-]
      return Interval(quotientDown(b, c), quotientUp(a, d));
    }
    return Interval(quotientDown(b, d), quotientUp(a, d));  // [-+] / [-]
  }
  // The divisor reaches 0: the quotients of its nonzero members.
  if (c == 0 && d > 0) {  // [0, d]
    if (a >= 0) {
      return Interval(quotientDown(a, d), kInf);
    }
    if (b <= 0) {
      return Interval(-kInf, quotientUp(b, d));
    }
  } else if (d == 0 && c < 0) {  // [c, 0]
    if (a >= 0) {
      return Interval(-kInf, quotientUp(a, c));
    }
    if (b <= 0) {
      return Interval(quotientDown(b, c), kInf);
    }
  }
  return wholeLine();  // 0 inside the divisor, the point 0, or x across 0
}

Interval sqr(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  if (a >= 0) {
    // A tiny bound such as 1e-200 squares to 0 by underflow and productDown moves it below 0; max
    // lifts it back.
    return Interval(std::max(0.0, productDown(a, a)), productUp(b, b));
  }
  if (b <= 0) {
    return Interval(std::max(0.0, productDown(b, b)), productUp(a, a));
  }
  // The larger magnitude gives the top: [-3, 2] uses m = 3. mul(x, x) would treat the factors as
  // independent and start just below -6.
  const double m = std::max(-a, b);
  return Interval(0.0, productUp(m, m));
}

Interval sqrt(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  const double a = x.inf();
  const double b = x.sup();
  // Written as a negation so that a NaN upper bound also gives the empty result. An x crossing 0
  // is cut there: [-4, 9] gives 0 to just above 3.
  if (!(b >= 0)) {
    Interval none;
    none.setEmpty(true);
    return none;
  }
  // IEEE rounds sqrt correctly: one step each way encloses it.
  const double lower = a > 0 ? std::max(0.0, down(std::sqrt(a))) : 0.0;
  const double upper = b > 0 ? up(std::sqrt(b)) : 0.0;
  return Interval(lower, upper);
}

Interval exp(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  double lower = std::exp(x.inf());
  double upper = std::exp(x.sup());
  // An overflowed lower bound leaves +inf at the first step and ends finite, while an overflowed
  // upper bound stays +inf. A lower bound that underflowed to 0 goes negative here, hence the max
  // below.
  for (int i = 0; i < kExpSteps; ++i) {
    lower = nextDown(lower);
    upper = nextUp(upper);
  }
  return Interval(std::max(0.0, lower), upper);
}

Interval log(const Interval& x) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (!(x.sup() > 0)) {
    return emptyInterval();
  }
  const double lo = x.inf() > 0 ? widenedDown(std::log(x.inf())) : -kInf;
  return hull(lo, widenedUp(std::log(x.sup())));
}

Interval pow(const Interval& x, int n) noexcept {
  if (x.empty()) {
    return copyOf(x);
  }
  if (n == 0) {
    return Interval(1.0);
  }
  if (n == 2) {
    return outward::sqr(x);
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

Interval sin(const Interval& x) noexcept {
  return widenedPeriodic(::sin(x));
}

Interval cos(const Interval& x) noexcept {
  return widenedPeriodic(::cos(x));
}

Interval enclose(std::string_view decimal) {
  Decimal text;
  // Checked first because from_chars would also take forms such as 1e5 or inf.
  if (!split(decimal, text)) {
    return wholeLine();
  }
  double v = 0;
  const std::from_chars_result parsed =
      std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
  if (parsed.ec != std::errc() || parsed.ptr != decimal.data() + decimal.size() ||
      !std::isfinite(v)) {
    return wholeLine();  // beyond the doubles, or so small it underflows
  }
  // Every double is a finite decimal with at most 1074 digits after the
  // point: printed with 1100 it is printed exactly.
  std::array<char, 1500> buffer{};
  // The longest output is a sign, 309 digits, the point and 1100 more: 1411 characters, within the
  // buffer.
  const std::to_chars_result printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                     v, std::chars_format::fixed, 1100);
  Decimal exact;
  if (printed.ec != std::errc() ||
      !split(std::string_view(buffer.data(), static_cast<std::size_t>(printed.ptr - buffer.data())),
             exact)) {
    return wholeLine();
  }
  const int c = compare(exact, text);
  if (c == 0) {
    return Interval(v);
  }
  // v is the nearest double, so the decimal lies between it and one neighbour. The double for 0.1
  // is slightly above it, giving [nextDown(v), v]; the one for 0.3 is slightly below, giving [v,
  // nextUp(v)].
  return c > 0 ? Interval(nextDown(v), v) : Interval(v, nextUp(v));
}

TriBool inside(const Interval& y, const Interval& lower, const Interval& upper) noexcept {
  if (y.empty()) {
    return TriFalse;
  }
  // With lower [1, 1.1] and upper [2, 2.1], a y of [2.2, 3] is TriFalse, [1.2, 1.9] is TriTrue,
  // and [1.05, 1.5] is TriMaybe, since l may be 1.1.
  if (y.sup() < lower.inf() || y.inf() > upper.sup()) {
    return TriFalse;
  }
  if (y.inf() >= lower.sup() && y.sup() <= upper.inf()) {
    return TriTrue;
  }
  return TriMaybe;
}

}  // namespace outward
