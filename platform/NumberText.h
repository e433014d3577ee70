#pragma once

#include <locale.h>

#include <string>
#include <string_view>

// Numbers as the program prints and reads them: '.' for the decimal point
// and no grouping whatever the locale, so that everything printed reads back.

// How many digits numberText writes.
struct Digits {
  enum class Kind { Shortest, Significant, Decimals };
  Kind kind = Kind::Shortest;
  int count = 0;

  // The fewest that read back as the same double.
  [[nodiscard]] static constexpr Digits shortest() noexcept { return {Kind::Shortest, 0}; }
  // n significant digits, trailing zeros dropped, as printf's %.ng in the C locale.
  [[nodiscard]] static constexpr Digits significant(int n) noexcept {
    return {Kind::Significant, n};
  }
  // n digits after the point, as printf's %.nf in the C locale.
  [[nodiscard]] static constexpr Digits decimals(int n) noexcept { return {Kind::Decimals, n}; }
};

// Plain notation (0.0003, 1000000) unless the exponent is below -4 or
// 17 and above, as %g would choose; then 1e-05, 2.5e+17. Every finite value's
// text is accepted by parseNumber.
[[nodiscard]] std::string numberText(double value, Digits digits = Digits::shortest());

// Why parseNumber refused a text.
enum class NumberError { None, NotANumber, OutOfRange };

struct ParsedNumber {
  double value = 0;
  NumberError error = NumberError::NotANumber;
};

// A plain decimal number, all of the text: digits with an optional point and
// exponent, a leading minus at most; no spaces, no plus, no hexadecimal, nan
// or inf. OutOfRange for a number beyond the doubles (1e400, 1e-400).
[[nodiscard]] ParsedNumber parseNumber(std::string_view text) noexcept;

// While it lives, the calling thread reads and writes numbers in the C
// locale, whatever the process has adopted (Qt's application object takes
// the user's, where 0.5 is written 0,5): for the readers that follow
// LC_NUMERIC, strtod and MPFR's. Other threads keep their own.
class CLocaleScope {
 public:
  CLocaleScope() noexcept;
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t saved_;
};
