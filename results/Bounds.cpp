#include "results/Bounds.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The rounded result r of an operation whose exact value is r + error:
// r itself when the error does not lie beyond it on the bound's side, else
// its neighbour there. Rounding to nearest leaves the exact value between r
// and that neighbour (within half of the gap to either), so the neighbour is
// the exact value rounded toward that side: the tightest bound there is.
double stepToward(double r, double error, Toward toward) noexcept {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (toward == Toward::Down) {
    return error < 0 ? std::nextafter(r, -kInf) : r;
  }
  return error > 0 ? std::nextafter(r, kInf) : r;
}

}  // namespace

// The error of a sum rounded to nearest is itself a double, found exactly
// by Knuth's TwoSum (six operations, no branch, valid for any finite
// operands without overflow, subnormal ones included). This works under
// the default rounding mode alone, which the compiler may assume
// everywhere: no fesetround, whose effect the optimiser need not honour
// without -frounding-math.
double addToward(double a, double b, Toward toward) noexcept {
  const double s = a + b;
  const double bVirtual = s - a;
  const double aVirtual = s - bVirtual;
  const double error = (a - aVirtual) + (b - bVirtual);
  return stepToward(s, error, toward);
}

// The error of a product is exact as fma(a, b, -p) unless it falls below
// the subnormal range; there the product is widened by a whole step
// whatever the error, still a bound.
double mulToward(double a, double b, Toward toward) noexcept {
  const double p = a * b;
  constexpr double kExactErrors = 0x1p-960;  // above 2^(-1022 + 53 + 9): no error underflows
  if (a == 0 || b == 0) {
    return p;
  }
  if (std::fabs(p) < kExactErrors) {
    return stepToward(p, toward == Toward::Down ? -1.0 : 1.0, toward);
  }
  return stepToward(p, std::fma(a, b, -p), toward);
}

double areaToward(const BoxBounds& b, Toward toward) noexcept {
  // Both widths are positive, so the product grows with each: a lower
  // bound of each gives a lower bound of the area, and so for upper ones.
  const double width = addToward(b.p1Sup, -b.p1Inf, toward);
  const double height = addToward(b.p2Sup, -b.p2Inf, toward);
  const double area = mulToward(width, height, toward);
  return toward == Toward::Down ? std::fmax(area, 0.0) : area;
}

std::string boundText(double value, Toward toward, int significant) {
  if (!std::isfinite(value) || significant < 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", significant < 1 ? 1 : significant, value);
    return text;
  }
  // Every double is a finite decimal of at most 767 significant digits:
  // this many are its exact expansion.
  constexpr int kExactDigits = 767;
  char digits[kExactDigits + 16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value,
                                                 std::chars_format::scientific, kExactDigits - 1);
  const std::string exact(digits, end.ptr);
  const bool negative = exact[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  const std::size_t e = exact.find('e');
  int exponent = 0;
  const std::size_t digitsAt = e + (exact[e + 1] == '+' ? 2 : 1);  // from_chars takes no '+'
  std::from_chars(exact.data() + digitsAt, exact.data() + exact.size(), exponent);
  // The digits without the point: d[0] is the leading one.
  std::string d = exact.substr(first, 1) + exact.substr(first + 2, e - first - 2);
  const bool dropped =
      d.find_first_not_of('0', static_cast<std::size_t>(significant)) != std::string::npos;
  d.resize(static_cast<std::size_t>(significant));
  // Truncation rounds toward zero: away from it is one more unit in the last
  // digit kept, when anything was dropped.
  const bool awayFromZero = negative ? toward == Toward::Down : toward == Toward::Up;
  if (dropped && awayFromZero) {
    int i = significant - 1;
    while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') {
      d[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.insert(d.begin(), '1');
      d.pop_back();
      ++exponent;
    } else {
      ++d[static_cast<std::size_t>(i)];
    }
  }
  if (d.find_first_not_of('0') == std::string::npos) {
    return negative ? "-0" : "0";
  }
  // As %g: fixed notation for exponents from -4 to significant - 1.
  std::string text = negative ? "-" : "";
  std::string mantissa;
  if (exponent >= -4 && exponent < significant) {
    if (exponent < 0) {
      mantissa = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + d;
    } else {
      mantissa = d.substr(0, static_cast<std::size_t>(exponent) + 1) + '.' +
                 d.substr(static_cast<std::size_t>(exponent) + 1);
    }
  } else {
    mantissa = d.substr(0, 1) + '.' + d.substr(1);
  }
  if (mantissa.find('.') != std::string::npos) {
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    if (mantissa.back() == '.') {
      mantissa.pop_back();
    }
  }
  text += mantissa;
  if (!(exponent >= -4 && exponent < significant)) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text += tail;
  }
  return text;
}
