#include "model/Decimal.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "platform/NumberText.h"

namespace {

bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// The C library reads a decimal correctly rounded in the current rounding
// direction (std::from_chars rounds to nearest only); under the C locale, so that
// the point is a point. False unless it reads all of the text.
bool readRounded(const std::string& text, int direction, double& out) {
  const CLocaleScope c;
  const int saved = std::fegetround();
  std::fesetround(direction);
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  std::fesetround(saved);
  return end == text.c_str() + text.size();
}

}  // namespace

std::size_t decimalLength(std::string_view s) noexcept {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // The exponent counts only once a digit is found, so "2exp" has length 1 and "1e+" too.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) {
      ++j;
    }
    if (j < s.size() && isDigit(s[j])) {
      while (j < s.size() && isDigit(s[j])) {
        ++j;
      }
      i = j;
    }
  }
  return i;
}

bool readDecimal(std::string_view text, Decimal& out) {
  out.text = std::string(text);
  return readRounded(out.text, FE_TONEAREST, out.nearest) &&
         readRounded(out.text, FE_DOWNWARD, out.down) && readRounded(out.text, FE_UPWARD, out.up) &&
         std::isfinite(out.nearest) && std::isfinite(out.down) && std::isfinite(out.up);
}
