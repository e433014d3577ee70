/*
 * Checks numberText() and parseNumber() first apart, with a table of expected texts and a table of
 * accepted and refused inputs, and then together. The round trip sends a fixed random sequence of
 * doubles through both and compares bits, once for each listed locale that the system has. The
 * tables feed value-parameterised tests, whose case names come from the rows.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "platform/NumberText.h"

namespace {

struct TextCase {
  const char* name;
  double value;
  Digits digits;
  const char* text;
};

void PrintTo(const TextCase& row, std::ostream* os) {
  *os << row.name;
}

class Printed : public testing::TestWithParam<TextCase> {};

TEST_P(Printed, AsTheProgramWritesIt) {
  const TextCase& row = GetParam();
  EXPECT_EQ(numberText(row.value, row.digits), row.text);
}

// In these rows the shortest form stays plain from 0.0001 up to 1e16, while six significant digits
// follow %g and turn 1e6 into 1e+06. The sum 0.1 + 0.2 needs 17 digits to be told from the double
// written 0.3.
const TextCase kTexts[] = {
    {"Resolution", 0.005, Digits::shortest(), "0.005"},
    {"FinestResolutionPlain", 0.0001, Digits::shortest(), "0.0001"},
    {"ThreeTenThousandthsPlain", 0.0003, Digits::shortest(), "0.0003"},
    {"BelowTheTenThousandthsScientific", 0.00001, Digits::shortest(), "1e-05"},
    {"MillionPlain", 1e6, Digits::shortest(), "1000000"},
    {"NegativeWhole", -2, Digits::shortest(), "-2"},
    {"Zero", 0, Digits::shortest(), "0"},
    {"NegativeZero", -0.0, Digits::shortest(), "-0"},
    {"AllSeventeenDigits", 0.1 + 0.2, Digits::shortest(), "0.30000000000000004"},
    {"LargestPlain", 1e16, Digits::shortest(), "10000000000000000"},
    {"FirstScientific", 1e17, Digits::shortest(), "1e+17"},
    {"LongScientific", 1.2345678901234568e17, Digits::shortest(), "1.2345678901234568e+17"},
    {"Subnormal", 5e-324, Digits::shortest(), "5e-324"},
    {"SixDigitsArea", 0.63408508300781250, Digits::significant(6), "0.634085"},
    {"SixDigitsDropsZeros", 29.9, Digits::significant(6), "29.9"},
    {"SixDigitsAsPercentG", 1e6, Digits::significant(6), "1e+06"},
    {"ThreeDecimals", 0.0041, Digits::decimals(3), "0.004"},
    {"ThreeDecimalsPadded", 2, Digits::decimals(3), "2.000"},
};

INSTANTIATE_TEST_SUITE_P(NumberText, Printed, testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

// The value counts only when error is None; rows that must be refused carry 0 there as a filler.
struct ParseCase {
  const char* name;
  const char* text;
  NumberError error;
  double value;
};

void PrintTo(const ParseCase& row, std::ostream* os) {
  *os << row.name;
}

class Parsed : public testing::TestWithParam<ParseCase> {};

TEST_P(Parsed, AcceptsPlainDecimalsOnly) {
  const ParseCase& row = GetParam();
  const ParsedNumber parsed = parseNumber(row.text);
  // Compared as integers so that a mismatch prints as two numbers.
  EXPECT_EQ(static_cast<int>(parsed.error), static_cast<int>(row.error));
  if (row.error == NumberError::None) {
    EXPECT_EQ(parsed.value, row.value);
  }
}

const ParseCase kParses[] = {
    {"Plain", "0.0003", NumberError::None, 0.0003},
    {"Scientific", "3e-04", NumberError::None, 0.0003},
    {"Negative", "-2", NumberError::None, -2},
    {"NoLeadingDigit", ".5", NumberError::None, 0.5},
    {"Empty", "", NumberError::NotANumber, 0},
    {"Plus", "+1", NumberError::NotANumber, 0},
    {"LeadingSpace", " 1", NumberError::NotANumber, 0},
    {"TrailingSpace", "1 ", NumberError::NotANumber, 0},
    {"DecimalComma", "0,02", NumberError::NotANumber, 0},
    {"Hexadecimal", "0x1p-3", NumberError::NotANumber, 0},
    {"Infinity", "inf", NumberError::NotANumber, 0},
    {"NotANumber", "nan", NumberError::NotANumber, 0},
    {"Word", "fine", NumberError::NotANumber, 0},
    {"Overflowing", "1e400", NumberError::OutOfRange, 0},
    {"NegativeOverflowing", "-1e400", NumberError::OutOfRange, 0},
    {"Underflowing", "1e-400", NumberError::OutOfRange, 0},
};

INSTANTIATE_TEST_SUITE_P(NumberText, Parsed, testing::ValuesIn(kParses),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the double and the locale, the text reads back as that double.
TEST(NumberTextRoundTrip, EveryDoubleReadsBackInEveryLocale) {
  // The seed is fixed, so a failing value turns up again on the next run.
  std::mt19937_64 bits(19);
  const char* locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
  for (const char* name : locales) {
    if (std::setlocale(LC_ALL, name) == nullptr) {
      continue;  // not generated here; "C" always is
    }
    SCOPED_TRACE(name);
    // Any bit pattern, and as many from the plain range (2^-14 to 2^56).
    for (int i = 0; i < 200000; ++i) {
      // Even turns take the 64 bits as they are. Odd turns keep 53 bits, which a double holds
      // exactly, and scale them by 2 to a power from -67 to 2, so nothing is rounded.
      const double value = i % 2 == 0 ? std::bit_cast<double>(bits())
                                      : std::ldexp(static_cast<double>(bits() >> 11),
                                                   static_cast<int>(bits() % 70) - 67);
      // Infinities and NaNs have no text that reads back: inf and nan are refused in the table
      // above.
      if (!std::isfinite(value)) {
        continue;
      }
      const std::string text = numberText(value);
      const ParsedNumber parsed = parseNumber(text);
      ASSERT_EQ(static_cast<int>(parsed.error), static_cast<int>(NumberError::None)) << text;
      // Bits rather than values, since -0 and 0 compare equal but the sign must survive.
      ASSERT_EQ(std::bit_cast<std::uint64_t>(parsed.value), std::bit_cast<std::uint64_t>(value))
          << text;
      // Six digits lose precision, so here the text only has to parse.
      const std::string six = numberText(value, Digits::significant(6));
      ASSERT_EQ(static_cast<int>(parseNumber(six).error), static_cast<int>(NumberError::None))
          << six;
    }
  }
  // setlocale() changes the whole process, so later tests would otherwise run in the last locale
  // tried.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
