/*
 * Turns text into checked measurements and joins them with a model and a prior into a Problem.
 * parseMeasurements splits CSV lines into fields, reads them through readSigned and passes the
 * finished row to measurementFault, so a row is stored only after both accept it. Bounds are
 * compared as doubles first; when those tie, the written decimals are compared exactly by string
 * arithmetic on digits and exponents. makeProblem checks the number of measurements and the prior
 * box but not the single measurements, while builtInProblem fills its Problem directly from
 * constants. Apart from the shared built-in problem, created once on first use, no state outlives
 * a call.
 */
#include "model/Problem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace {

struct BuiltInRow {
  const char* t;
  const char* lower;
  const char* upper;
};
// Kept as text so that these rows are read by the same code as rows from a CSV file. Every entry
// must stay a decimal number that readSigned accepts, since builtInProblem ignores the outcome.
constexpr std::array<BuiltInRow, 6> kBuiltIn = {{{"1", "0", "0.2"},
                                                 {"2", "0.3", "2"},
                                                 {"3", "0.3", "2"},
                                                 {"4", "0.1", "0.2"},
                                                 {"5", "0.4", "2"},
                                                 {"6", "-1", "0.1"}}};

// '\r' counts as blank so that lines ending in "\r\n" lose it when trimmed; '\n' never gets here,
// as the lines are split at it.
bool isBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view s) noexcept {
  while (!s.empty() && isBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// A finite decimal number with an optional sign, nothing around it.
bool readSigned(std::string_view text, Decimal& out) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    digits.remove_prefix(1);
  }
  // The decimal has to span the whole rest, so trailing characters, a second sign or a lone sign
  // are refused. The sign is skipped only for this check; readDecimal gets the text with it.
  if (digits.empty() || decimalLength(digits) != digits.size()) {
    return false;
  }
  return readDecimal(text, out);
}

// A value as a message quotes it: printable characters, the rest as '?'.
std::string quoted(std::string_view s) {
  std::string out = "'";
  for (const char c : s.substr(0, 40)) {
    // char may be signed; without the cast, bytes from 0x80 up could compare as negative.
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7f ? c : '?';
  }
  return out + (s.size() > 40 ? "...'" : "'");
}

// A signed integer in text, as long as the exponent that was written: a
// decimal's exponent can be longer than any integer type.
struct WideInteger {
  bool negative = false;
  std::string magnitude = "0";  // no leading zeros
};

// With no leading zeros, the longer magnitude is the larger, and at equal length text order is
// numeric order. For two negatives the result flips: -12 against -7 gives 1 by length, hence -1.
int compareWide(const WideInteger& a, const WideInteger& b) {
  if (a.negative != b.negative) {
    return a.negative ? -1 : 1;
  }
  const int order = a.magnitude.size() != b.magnitude.size()
                        ? (a.magnitude.size() < b.magnitude.size() ? -1 : 1)
                        : a.magnitude.compare(b.magnitude);
  const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
  return a.negative ? -sign : sign;
}

// Text that is empty or all zeros becomes "0", so a magnitude is never empty and zero has one
// spelling.
std::string withoutLeadingZeros(std::string_view digits) {
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  return first == digits.size() ? "0" : std::string(digits.substr(first));
}

// written + shift, where |shift| is below 10^17 (a shift counts characters).
WideInteger shifted(bool negative, const std::string& written, std::int64_t shift) {
  constexpr std::size_t kTail = 17;
  constexpr std::int64_t kBase = 100000000000000000;  // 10^17
  if (written.size() <= kTail) {
    // At most 17 digits plus a shift below 10^17 stays under 2 x 10^17, well inside 64 bits.
    const std::int64_t value = (negative ? -1 : 1) * std::stoll(written) + shift;
    return {value < 0, std::to_string(value < 0 ? -value : value)};
  }
  // |written| >= 10^17 > |shift|: the sign stays; the magnitude moves by the
  // shift, a carry or a borrow running into the head.
  std::string head = written.substr(0, written.size() - kTail);
  // The tail belongs to the magnitude, so for a negative number a positive shift makes it smaller.
  std::int64_t tail = std::stoll(written.substr(head.size())) + (negative ? -shift : shift);
  const char step = tail >= kBase ? 1 : (tail < 0 ? -1 : 0);
  tail -= step * kBase;
  // Example of a carry: eighteen nines plus 1 split into head "9" and a tail of seventeen nines.
  // The tail reaches 10^17 and becomes 0, the 9 turns to 0 with the carry still open, and a 1 is
  // put in front: "10", then seventeen zeros.
  for (std::size_t i = head.size(); step != 0 && i-- > 0;) {
    const int digit = head[i] - '0' + step;
    head[i] = static_cast<char>('0' + (digit + 10) % 10);
    if (digit >= 0 && digit <= 9) {
      break;
    }
    if (i == 0 && step > 0) {
      head.insert(head.begin(), '1');  // only a carry runs off the front
    }
  }
  const std::string digits = std::to_string(tail);
  // The tail is padded back to 17 digits, as to_string drops its leading zeros and the head would
  // otherwise slide to the wrong place value. A head that was borrowed down to 0 is stripped.
  return {negative, withoutLeadingZeros(head + std::string(kTail - digits.size(), '0') + digits)};
}

// A decimal's exact value as 0.D x 10^E: its sign, its significant digits D
// (no zero first or last; none for 0) and E.
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  WideInteger exponent;
};

// The text must already have passed readSigned. "-12.50e3" gives digits 125 and exponent 3 + 2 =
// 5, for -0.125 x 10^5; "0.0012" gives digits 12 and exponent 1 - 3 = -2.
ExactDecimal exactOf(std::string_view text) {
  ExactDecimal out;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    out.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t e = std::min(text.find_first_of("eE"), text.size());
  std::string_view mantissa = text.substr(0, e);
  std::string_view power = e < text.size() ? text.substr(e + 1) : std::string_view("0");
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::string digits = std::string(mantissa.substr(0, point));
  if (point < mantissa.size()) {
    digits += mantissa.substr(point + 1);
  }
  // Moving the point to the front of the digits raises the exponent by the digits before it; each
  // leading zero dropped below lowers it by one.
  auto shift = static_cast<std::int64_t>(point);
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  shift -= static_cast<std::int64_t>(first);
  digits.erase(0, first);
  // For a zero value nothing is found, and npos + 1 wraps to 0, which leaves the digits empty.
  digits.erase(std::min(digits.find_last_not_of('0') + 1, digits.size()));
  out.digits = digits;
  bool powerNegative = false;
  if (!power.empty() && (power.front() == '-' || power.front() == '+')) {
    powerNegative = power.front() == '-';
    power.remove_prefix(1);
  }
  const std::string written = withoutLeadingZeros(power);
  out.exponent = shifted(powerNegative && written != "0", written, shift);
  return out;
}

// -1, 0 or 1 as the exact value of decimal text a is below, at or above b's.
int compareDecimals(std::string_view a, std::string_view b) {
  const ExactDecimal x = exactOf(a);
  const ExactDecimal y = exactOf(b);
  const auto signOf = [](const ExactDecimal& d) {
    return d.digits.empty() ? 0 : (d.negative ? -1 : 1);
  };
  // Zero has sign 0 whatever was written, so "-0" equals "0e5" and their exponents are never
  // compared.
  if (signOf(x) != signOf(y) || signOf(x) == 0) {
    return signOf(x) < signOf(y) ? -1 : (signOf(x) > signOf(y) ? 1 : 0);
  }
  int order = compareWide(x.exponent, y.exponent);
  if (order == 0) {
    // Equal exponents line up the first digits, so text order is value order: "12" is below "125".
    // Without trailing zeros, equal values have equal digits, as for 0.1 and 1e-1.
    const int digits = x.digits.compare(y.digits);
    order = digits < 0 ? -1 : (digits > 0 ? 1 : 0);
  }
  return x.negative ? -order : order;
}

}  // namespace

std::optional<std::string> measurementFault(const Measurement& m) {
  for (const Decimal* d : {&m.t, &m.lower, &m.upper}) {
    if (std::fabs(d->nearest) > kMaxMeasurementMagnitude) {
      return (d == &m.t       ? "t "
              : d == &m.lower ? "lower "
                              : "upper ") +
             d->text +
             " is beyond the range of measurements, -1e36 to 1e36 (what the data view can "
             "frame)";
    }
  }
  // Rounding to nearest keeps the order but can merge two decimals into one
  // double: 0.10000000000000000001 and 0.1.
  if (m.lower.nearest > m.upper.nearest ||
      (m.lower.nearest == m.upper.nearest && compareDecimals(m.lower.text, m.upper.text) > 0)) {
    return "lower " + m.lower.text + " is above upper " + m.upper.text +
           "; lower <= upper is required";
  }
  return std::nullopt;
}

// The texts are read in order up to the first bad one, so after false the earlier members of out
// may already be overwritten.
bool makeMeasurement(std::string_view t, std::string_view lower, std::string_view upper,
                     Measurement& out) {
  return readSigned(t, out.t) && readSigned(lower, out.lower) && readSigned(upper, out.upper);
}

Problem builtInProblem() {
  std::vector<Measurement> m(kBuiltIn.size());
  for (std::size_t k = 0; k < kBuiltIn.size(); ++k) {
    (void)makeMeasurement(kBuiltIn[k].t, kBuiltIn[k].lower, kBuiltIn[k].upper, m[k]);
  }
  // The value is taken without a check, so kBuiltInModel has to remain a model that parseModel
  // accepts.
  Result<Program> model = parseModel(kBuiltInModel);
  return {std::move(model).value(), std::move(m), {-2, 8, 0.01, 3}, {}, true};
}

const std::shared_ptr<const Problem>& sharedBuiltInProblem() {
  // A function-local static is initialised once even when threads arrive together. The Problem is
  // const, so its holders can share it without copying.
  static const std::shared_ptr<const Problem> problem =
      std::make_shared<const Problem>(builtInProblem());
  return problem;
}

// Measurements built with makeMeasurement need measurementFault run on them beforehand, because
// only their number is checked here.
Result<Problem> makeProblem(Program model, std::vector<Measurement> measurements,
                            const Prior& prior) {
  if (measurements.empty() || measurements.size() > kMaxMeasurements) {
    return Error{"the problem has " + std::to_string(measurements.size()) +
                 " measurements; from 1 to " + std::to_string(kMaxMeasurements) + " are accepted"};
  }
  // Equal bounds have width 0 and are refused, as are reversed ones.
  const auto bad = [](double lower, double upper) {
    return !std::isfinite(lower) || !std::isfinite(upper) || !(upper - lower > 0);
  };
  if (bad(prior.p1Lower, prior.p1Upper) || bad(prior.p2Lower, prior.p2Upper)) {
    return Error{"the prior needs finite bounds and widths above 0 for p1 and p2"};
  }
  return Problem{std::move(model), std::move(measurements), prior, {}};
}

Result<std::vector<Measurement>> parseMeasurements(std::string_view csv) {
  std::vector<Measurement> rows;
  bool header = false;
  std::size_t lineNumber = 0;
  // Some editors begin UTF-8 with a byte order mark; it is no part of the
  // header.
  if (csv.substr(0, 3) == "\xEF\xBB\xBF") {
    csv.remove_prefix(3);
  }
  // Captures the line number by reference, so an error names the line being read at that moment.
  const auto at = [&lineNumber](const std::string& what) {
    return Error{"line " + std::to_string(lineNumber) + ": " + what};
  };
  while (!csv.empty()) {
    // Counted before blank and comment lines are skipped, so the number matches the line in an
    // editor.
    ++lineNumber;
    const std::size_t end = csv.find('\n');
    std::string_view line = csv.substr(0, end);
    csv.remove_prefix(end == std::string_view::npos ? csv.size() : end + 1);
    // The comment is cut off before the split, so commas after '#' add no fields.
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) {
      continue;
    }
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    // Fields past the third are counted but not stored, so the error can give the true number. The
    // loop leaves at the last field before counting it, hence the increment that follows.
    for (std::string_view rest = line;; ++count) {
      const std::size_t comma = rest.find(',');
      if (count < fields.size()) {
        fields[count] = trimmed(rest.substr(0, comma));
      }
      if (comma == std::string_view::npos) {
        break;
      }
      rest.remove_prefix(comma + 1);
    }
    ++count;
    if (!header) {
      if (count != 3 || fields[0] != "t" || fields[1] != "lower" || fields[2] != "upper") {
        return at("expected the header t,lower,upper; found " + quoted(line));
      }
      header = true;
      continue;
    }
    if (count != 3) {
      return at("expected 3 values t,lower,upper; found " + std::to_string(count));
    }
    if (rows.size() == kMaxMeasurements) {
      return at("more than " + std::to_string(kMaxMeasurements) +
                " measurements; at most that many are accepted");
    }
    Measurement m;
    constexpr std::array<const char*, 3> kNames = {"t", "lower", "upper"};
    // Same order as kNames and the fields, so that one index picks the text, its name in the
    // message and its destination.
    Decimal* targets[3] = {&m.t, &m.lower, &m.upper};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!readSigned(fields[i], *targets[i])) {
        return at(std::string(kNames[i]) + " " + quoted(fields[i]) +
                  " is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)");
      }
    }
    if (const std::optional<std::string> fault = measurementFault(m)) {
      return at(*fault);
    }
    rows.push_back(std::move(m));
  }
  if (!header) {
    return Error{"line " + std::to_string(lineNumber + (lineNumber == 0 ? 1 : 0)) +
                 ": no header; expected the header t,lower,upper and one measurement per row"};
  }
  if (rows.empty()) {
    return at("no measurement after the header; expected rows of t,lower,upper");
  }
  return rows;
}
