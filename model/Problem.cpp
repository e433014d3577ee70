#include "model/Problem.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace {

struct BuiltInRow {
  const char* t;
  const char* lower;
  const char* upper;
};
constexpr std::array<BuiltInRow, 6> kBuiltIn = {{{"1", "0", "0.2"},
                                                 {"2", "0.3", "2"},
                                                 {"3", "0.3", "2"},
                                                 {"4", "0.1", "0.2"},
                                                 {"5", "0.4", "2"},
                                                 {"6", "-1", "0.1"}}};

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
  if (digits.empty() || decimalLength(digits) != digits.size()) {
    return false;
  }
  return readDecimal(text, out);
}

// A value as a message quotes it: printable characters, the rest as '?'.
std::string quoted(std::string_view s) {
  std::string out = "'";
  for (const char c : s.substr(0, 40)) {
    const auto u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7f ? c : '?';
  }
  return out + (s.size() > 40 ? "...'" : "'");
}

}  // namespace

bool makeMeasurement(std::string_view t, std::string_view lower, std::string_view upper,
                     Measurement& out) {
  return readSigned(t, out.t) && readSigned(lower, out.lower) && readSigned(upper, out.upper);
}

Problem builtInProblem() {
  std::vector<Measurement> m(kBuiltIn.size());
  for (std::size_t k = 0; k < kBuiltIn.size(); ++k) {
    (void)makeMeasurement(kBuiltIn[k].t, kBuiltIn[k].lower, kBuiltIn[k].upper, m[k]);
  }
  Result<Program> model = parseModel(kBuiltInModel);
  return {std::move(model).value(), std::move(m), {-2, 8, 0.01, 3}, {}};
}

Result<Problem> makeProblem(Program model, std::vector<Measurement> measurements,
                            const Prior& prior) {
  if (measurements.empty() || measurements.size() > kMaxMeasurements) {
    return Error{"the problem has " + std::to_string(measurements.size()) +
                 " measurements; from 1 to " + std::to_string(kMaxMeasurements) + " are accepted"};
  }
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
  const auto at = [&lineNumber](const std::string& what) {
    return Error{"line " + std::to_string(lineNumber) + ": " + what};
  };
  while (!csv.empty()) {
    ++lineNumber;
    const std::size_t end = csv.find('\n');
    std::string_view line = csv.substr(0, end);
    csv.remove_prefix(end == std::string_view::npos ? csv.size() : end + 1);
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) {
      continue;
    }
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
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
    Decimal* targets[3] = {&m.t, &m.lower, &m.upper};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!readSigned(fields[i], *targets[i])) {
        return at(std::string(kNames[i]) + " " + quoted(fields[i]) +
                  " is no finite decimal number (accepted: as in 2, -0.25 or 1.5e-3)");
      }
    }
    if (m.lower.nearest > m.upper.nearest) {
      return at("lower " + m.lower.text + " is above upper " + m.upper.text +
                "; lower <= upper is required");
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
