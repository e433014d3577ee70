#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A number as it was written, its nearest double and the two doubles that
// enclose it: 0.1 is no double, so down < 0.1 < up; 0.5 is, so down == up.
struct Decimal {
  std::string text;
  double nearest = 0;
  double down = 0;
  double up = 0;
};

// The length of the decimal number at the head of s: digits with an optional
// point (at least one digit) and an optional exponent (e or E, an optional
// sign, digits). No sign, no hexadecimal, no inf or nan. 0 when none.
[[nodiscard]] std::size_t decimalLength(std::string_view s) noexcept;

// Reads text, which decimalLength must take whole, with a point whatever the
// locale (0.5 is never 0 under a decimal comma); false when its value is
// beyond the doubles (an enclosure would be unbounded). A value below the
// smallest double is enclosed by 0 and that double.
[[nodiscard]] bool readDecimal(std::string_view text, Decimal& out);
