/*
 * Checks the conversion of text to a 32-bit integer through two entry points: `tryStrToInt`, which
 * returns an empty optional on failure, and `StrToInt`, which throws an `EConvertError` carrying a
 * message. Most cases are table rows fed to parameterised tests, so a new case usually needs only
 * a new row. Short texts go through both functions, while the long texts check how the thrown
 * message shortens what it quotes. The last test builds its own values around powers of ten and
 * both limits and reads their decimal text back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/StrToInt.h"

namespace {

struct Accepted {
  // Becomes the last part of the test's name, so it must be unique in its table and use only
  // characters that GoogleTest allows there, which excludes spaces and dashes.
  std::string name;
  std::string text;
  int value;
};

// Text that is not an integer at all, or decimal integer text beyond the
// 32-bit range.
enum class Reason { NotAnInteger, OutOfRange };

struct Rejected {
  std::string name;
  std::string text;
  // The default lets the rows for malformed text leave the reason out; only out-of-range rows
  // spell it.
  Reason reason = Reason::NotAnInteger;
};

// Both endings follow the quoted text directly, so each starts with a space.
constexpr const char* kNotAnInteger = " is not a valid integer value";
constexpr const char* kOutOfRange = " is out of the integer range -2147483648 to 2147483647";

// The rows with leading zeros show that length alone does not decide the range: 201 characters can
// still mean 5. `IntMin` matters because its magnitude, 2147483648, is one more than a positive
// int can hold.
const std::vector<Accepted> kAccepted = {
    {"Zero", "0", 0},
    {"Plain", "42", 42},
    {"Plus", "+7", 7},
    {"Minus", "-13", -13},
    {"MinusZero", "-0", 0},
    {"LeadingZeros", "000000000000000000000000000123", 123},
    {"TwoHundredLeadingZeros", std::string(200, '0') + "5", 5},
    {"LeadingZerosBeforeMax", "00000002147483647", INT_MAX},
    {"EveryAsciiSpaceAround", " \t\n\v\f\r-12 \t\n\v\f\r", -12},
    {"IntMax", "2147483647", INT_MAX},
    {"PlusIntMax", "+2147483647", INT_MAX},
    {"IntMin", "-2147483648", INT_MIN},
    {"IntMinWithLeadingZeros", "-0002147483648", INT_MIN},
    {"OneBelowIntMax", "2147483646", INT_MAX - 1},
    {"OneAboveIntMin", "-2147483647", INT_MIN + 1},
};

// Malformed text wins over range: `99999999999x` is not an integer, although its digits alone
// would be too large. Some literals are split because an escape would swallow the digit after it:
// `\0` followed by `2` would read as the single octal escape `\02`. The strings with a NUL pass
// their length, since construction from a plain literal stops at the first NUL.
const std::vector<Rejected> kRejected = {
    {"Empty", ""},
    {"SpacesOnly", " \t "},
    {"MinusAlone", "-"},
    {"PlusAlone", "+"},
    {"SignAloneInSpaces", " + "},
    {"Letters", "abc"},
    {"TrailingLetter", "12a"},
    {"Decimal", "1.5"},
    {"Hex", "0x10"},
    {"Exponent", "1e3"},
    {"InnerSpace", "1 2"},
    {"SpaceAfterSign", "- 1"},
    {"DoubleSign", "--1"},
    {"MixedSigns", "+-1"},
    {"ThousandsSeparator", "1,000"},
    {"OneBeyondIntMax", "2147483648", Reason::OutOfRange},
    {"PlusOneBeyondIntMax", "+2147483648", Reason::OutOfRange},
    {"OneBeyondIntMin", "-2147483649", Reason::OutOfRange},
    {"BeyondWithLeadingZeros", "0002147483648", Reason::OutOfRange},
    {"TenBillion", "10000000000", Reason::OutOfRange},
    {"ElevenNinesInSpaces", " 99999999999\t", Reason::OutOfRange},
    {"BeyondWithATrailingLetter", "99999999999x"},
    {"BeyondAfterTwoSigns", "--99999999999"},
    {"ArabicIndicDigits", "\xD9\xA1\xD9\xA2"},
    {"FullWidthDigit", "\xEF\xBC\x91"},
    {"NoBreakSpaceBefore",
     "\xC2\xA0"
     "1"},
    {"EmbeddedNul", std::string("1\0"
                                "2",
                                3)},
    {"TrailingNul", std::string("7\0", 2)},
};

// Named rows print as their name and text rather than as bytes.
void PrintTo(const Accepted& c, std::ostream* out) {
  *out << c.name << " \"" << c.text << '"';
}
void PrintTo(const Rejected& c, std::ostream* out) {
  *out << c.name << " \"" << c.text << '"';
}

class StrToIntAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesTheValue) {
  const Accepted& c = GetParam();
  // Comparing with a filled optional keeps a failed conversion apart from a valid 0.
  EXPECT_EQ(tryStrToInt(c.text), std::optional<int>(c.value));
  EXPECT_EQ(StrToInt(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntAccepts, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return info.param.name; });

class StrToIntRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(StrToIntRejects, FailsWithTheMessageNamingTheText) {
  const std::string& text = GetParam().text;
  EXPECT_EQ(tryStrToInt(text), std::nullopt);
  try {
    // A normal return is itself the failure here. An exception of another type is not caught
    // below, and GoogleTest then fails the test.
    const int value = StrToInt(text);
    ADD_FAILURE() << "accepted as " << value;
  } catch (const EConvertError& e) {
    // The text is expected exactly as passed in, outer spaces and NULs included. All rows of this
    // table are short enough to be quoted whole.
    EXPECT_EQ(
        e.Message(),
        "'" + text + "'" + (GetParam().reason == Reason::OutOfRange ? kOutOfRange : kNotAnInteger));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntRejects, ::testing::ValuesIn(kRejected),
                         [](const auto& info) { return info.param.name; });

struct LongText {
  std::string name;
  std::string text;
  // Empty marks a row that must be accepted, such as 2999 zeros followed by a 6. Otherwise it is
  // the entire expected message.
  std::string message;
};

// Needed for multi-byte code points, because the `std::string` fill constructor repeats only a
// single char. A count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

// A message quotes at most 40 code points: 20 first, an ellipsis, 19 last.
const std::vector<LongText> kLongTexts = {
    {"FortyCodePointsWhole", std::string(40, 'x'),
     "'" + std::string(40, 'x') + "'" + kNotAnInteger},
    {"FortyOneElided", std::string(20, 'a') + "bc" + std::string(19, 'd'),
     "'" + std::string(20, 'a') + "\u2026" + std::string(19, 'd') + "'" + kNotAnInteger},
    {"TwoHundredNines", std::string(200, '9'),
     "'" + std::string(20, '9') + "\u2026" + std::string(19, '9') + "'" + kOutOfRange},
    {"TwoHundredOnesNegative", "-" + std::string(200, '1'),
     "'-" + std::string(19, '1') + "\u2026" + std::string(19, '1') + "'" + kOutOfRange},
    {"ThreeThousandDigits", repeated("1234567890", 300),
     "'12345678901234567890\u20262345678901234567890'" + std::string(kOutOfRange)},
    {"ThreeThousandDigitsInRange", std::string(2999, '0') + "6", ""},
    {"ThreeThousandLetters", repeated("abc", 1000),
     "'abcabcabcabcabcabcab\u2026cabcabcabcabcabcabc'" + std::string(kNotAnInteger)},
    // Two-byte and four-byte code points are never cut.
    {"TwoByteCodePoints", repeated("\u00e9", 50),
     "'" + repeated("\u00e9", 20) + "\u2026" + repeated("\u00e9", 19) + "'" + kNotAnInteger},
    {"FourByteCodePoints", "7" + repeated("\U0001F600", 45),
     "'7" + repeated("\U0001F600", 19) + "\u2026" + repeated("\U0001F600", 19) + "'" +
         kNotAnInteger},
};

// Leaves the text out, as it can run to thousands of characters. GoogleTest finds this overload
// through the namespace of the row type, so both must stay in the same one.
void PrintTo(const LongText& c, std::ostream* out) {
  *out << c.name;
}

class StrToIntLongText : public ::testing::TestWithParam<LongText> {};

TEST_P(StrToIntLongText, QuotesItsEndsAroundAnEllipsis) {
  const LongText& c = GetParam();
  try {
    const int value = StrToInt(c.text);
    // Passes only for a row that expects acceptance; the converted value appears just in the
    // failure output.
    EXPECT_EQ(c.message, "") << "accepted as " << value;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToIntLongText, ::testing::ValuesIn(kLongTexts),
                         [](const auto& info) { return info.param.name; });

TEST(StrToInt, ErrorIsAnException) {
  // Click handlers catch the root class.
  EXPECT_THROW((void)StrToInt("x"), Exception);
}

TEST(StrToInt, ReadsBackTheDecimalTextOfValuesAcrossTheRange) {
  // Uses `long long` because the candidates leave the int range: 7 * 1000000000 + 3 is 7000000003.
  std::vector<long long> values = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
  for (long long p = 1; p <= 1000000000; p *= 10) {
    // For p = 10 this gives 9, 10, 11 and 73, then their negatives, so the number of digits
    // changes between neighbours. Repeated values do no harm.
    for (const long long v : {p - 1, p, p + 1, 7 * p + 3}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (const long long v : values) {
    // Drops the candidates an int cannot hold, which also makes the narrowing cast below exact.
    if (v < INT_MIN || v > INT_MAX) {
      continue;
    }
    const std::string text = std::to_string(v);
    EXPECT_EQ(tryStrToInt(text), std::optional<int>(static_cast<int>(v))) << text;
  }
}

}  // namespace
