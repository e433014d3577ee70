// Every reader of numbers gives the same doubles, bit for bit, in a locale
// with a decimal comma as in the C locale: the program's texts always have a
// point, whatever language the user's system speaks.
#include <charconv>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "certify/ModelMpfi.h"
#include "interval/Outward.h"
#include "model/Problem.h"
#include "platform/NumberText.h"
#include "support/CommaLocale.h"

namespace {

// Bit for bit: 0.1 and its neighbours differ in the last hex digit only.
std::string hex(double v) {
  char digits[40];
  return std::string(digits,
                     std::to_chars(digits, digits + sizeof digits, v, std::chars_format::hex).ptr);
}

std::string shown(const Decimal& d) {
  return d.text + " " + hex(d.down) + " " + hex(d.nearest) + " " + hex(d.up);
}

std::string shown(TriBool v) {
  return v == TriTrue ? "true" : (v == TriFalse ? "false" : "maybe");
}

Program parsed(const char* text) {
  Result<Program> r = parseModel(text);
  EXPECT_TRUE(r.ok()) << text << ": " << r.error().message;
  return r.ok() ? std::move(r).value() : Program{};
}

Decimal decimal(const char* text) {
  Decimal d;
  EXPECT_TRUE(readDecimal(text, d)) << text;
  return d;
}

// MPFI at 200 bits: the model at the point (p1, p2) and time t, and whether
// it lies within [lower, upper].
std::string mpfiAt(const char* model, double p1, double p2, const char* t, const char* lower,
                   const char* upper) {
  const Program program = parsed(model);
  MpfiEvaluator mpfi(program, 200);
  mpfi.load(p1, p1, p2, p2);
  const MpfiEnclosure y = mpfi.at(decimal(t));
  return hex(y.lower) + " " + hex(y.upper) + " " +
         shown(mpfi.inside(decimal(lower), decimal(upper)));
}

struct Reader {
  const char* name;
  std::function<std::string()> read;
  std::string inC;  // what it reads in the C locale
};

const Reader kReaders[] = {
    {"DecimalRoundings",
     [] {
       std::string out;
       for (const char* text : {"0.1", "0.5", "-2.5e-3", "1e-400"}) {
         Decimal d;
         out += readDecimal(text, d) ? shown(d) + "\n" : std::string(text) + " refused\n";
       }
       return out;
     },
     "0.1 1.9999999999999p-4 1.999999999999ap-4 1.999999999999ap-4\n"
     "0.5 1p-1 1p-1 1p-1\n"
     "-2.5e-3 -1.47ae147ae147bp-9 -1.47ae147ae147bp-9 -1.47ae147ae147ap-9\n"
     "1e-400 0p+0 0p+0 0.0000000000001p-1022\n"},
    {"CsvMeasurements",
     [] {
       const Result<std::vector<Measurement>> m = parseMeasurements("t,lower,upper\n1.5,0.4,0.6\n");
       if (!m.ok()) {
         return "error: " + m.error().message;
       }
       const Measurement& row = m.value().front();
       return shown(row.t) + "\n" + shown(row.lower) + "\n" + shown(row.upper) + "\n";
     },
     "1.5 1.8p+0 1.8p+0 1.8p+0\n"
     "0.4 1.9999999999999p-2 1.999999999999ap-2 1.999999999999ap-2\n"
     "0.6 1.3333333333333p-1 1.3333333333333p-1 1.3333333333334p-1\n"},
    {"ModelConstants",
     [] {
       std::string out;
       for (const Decimal& c : parsed("0.5*p1+2.5e-1").constants) {
         out += shown(c) + "\n";
       }
       return out;
     },
     "0.5 1p-1 1p-1 1p-1\n2.5e-1 1p-2 1p-2 1p-2\n"},
    {"PlainNumbers",
     [] { return hex(parseNumber("0.1").value) + " " + hex(parseNumber("-2.5e-3").value); },
     "1.999999999999ap-4 -1.47ae147ae147bp-9"},
    {"OutwardEnclosure",
     [] {
       const Interval x = outward::enclose("0.1");
       return hex(x.inf()) + " " + hex(x.sup());
     },
     "1.9999999999999p-4 1.999999999999ap-4"},
    // 0.5 + 0.75 lies outside [0.4, 0.6], whatever the locale.
    {"MpfiConstantsTimesAndBounds",
     [] { return mpfiAt("0.5*p1+0.5*t", 1, 0.5, "1.5", "0.4", "0.6"); }, "1.4p+0 1.4p+0 false"},
    {"MpfiEnclosureOfATenth", [] { return mpfiAt("t", 0, 0, "0.1", "0.1", "0.1"); },
     "1.9999999999999p-4 1.999999999999ap-4 maybe"},
};

class ReadersInACommaLocale : public testing::TestWithParam<Reader> {};

TEST_P(ReadersInACommaLocale, ReadAsInTheCLocale) {
  const Reader& reader = GetParam();
  ASSERT_EQ(reader.read(), reader.inC) << "in the C locale";
  const comma::Scope german;
  if (!german.ok()) {
    GTEST_SKIP() << german.reason();
  }
  EXPECT_EQ(reader.read(), reader.inC) << "in " << comma::kName;
}

INSTANTIATE_TEST_SUITE_P(Model, ReadersInACommaLocale, testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
