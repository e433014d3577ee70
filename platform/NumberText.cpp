#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr int kLowestPlainExponent = -4;
constexpr int kFirstScientificExponent = 17;

}  // namespace

std::string numberText(double value, Digits digits) {
  char text[400];  // the longest fixed text of a double, with room to spare
  char* const end = text + sizeof text;
  const auto upTo = [&text](const char* last) {
    return std::string(text, static_cast<std::size_t>(last - text));
  };
  switch (digits.kind) {
    case Digits::Kind::Significant:
      return upTo(std::to_chars(text, end, value, std::chars_format::general, digits.count).ptr);
    case Digits::Kind::Decimals:
      return upTo(std::to_chars(text, end, value, std::chars_format::fixed, digits.count).ptr);
    case Digits::Kind::Shortest:
      break;
  }
  // The shortest digits in scientific form tell the exponent; the fixed form
  // of the shortest digits is the same number in plain notation.
  const char* const scientific = std::to_chars(text, end, value, std::chars_format::scientific).ptr;
  if (!std::isfinite(value)) {
    return upTo(scientific);
  }
  std::string_view written(text, static_cast<std::size_t>(scientific - text));
  int exponent = 0;
  const std::string_view power = written.substr(written.find('e') + 1);
  const char* from = power.data();
  // from_chars takes no plus sign, which to_chars writes before exponents of zero and above.
  if (*from == '+') {
    ++from;
  }
  std::from_chars(from, power.data() + power.size(), exponent);
  // 0.0001 has exponent -4 and goes on to plain notation; 1e+17 is returned here, copied before
  // the buffer is reused.
  if (exponent < kLowestPlainExponent || exponent >= kFirstScientificExponent) {
    return std::string(written);
  }
  return upTo(std::to_chars(text, end, value, std::chars_format::fixed).ptr);
}

ParsedNumber parseNumber(std::string_view text) noexcept {
  ParsedNumber parsed;
  const char* const end = text.data() + text.size();
  const std::from_chars_result r =
      std::from_chars(text.data(), end, parsed.value, std::chars_format::general);
  // Checked before the range, so 1e400x is NotANumber, not OutOfRange.
  if (text.empty() || r.ptr != end) {
    return parsed;
  }
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars also accepts inf and nan; these keep NotANumber.
    parsed.error = NumberError::OutOfRange;
  } else if (r.ec == std::errc() && std::isfinite(parsed.value)) {
    parsed.error = NumberError::None;
  }
  return parsed;
}

namespace {

// Made once and kept for the process, as the threads that read share it.
locale_t cLocale() noexcept {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

CLocaleScope::CLocaleScope() noexcept : saved_(uselocale(cLocale())) {}

CLocaleScope::~CLocaleScope() {
  uselocale(saved_);
}
