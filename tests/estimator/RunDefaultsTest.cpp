// The settings a run of a problem takes when its caller leaves them unsaid.
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "estimator/RunDefaults.h"

namespace {

// Passes one fully set request through withProblemDefaults under different defaults and flags, and
// checks the settings of the run that comes back. A value in the request counts only if its flag
// in GivenSettings is set; otherwise the problem file's default applies, and failing that the
// built-in value. The prior has no built-in fallback in these rows, because the file's own prior
// is passed beside the defaults. The numbers for q show the source at once: 5 is typed, 3 is the
// file's, 0 is built in.
constexpr Prior kFilePrior{0, 1, 2, 3};

// The file's defaults, each unlike the built-in one.
constexpr ProblemDefaults kAll{3, Counting::AtMost, 0.25, Rounding::Nearest};

// A request whose every setting differs from both the file's and the built-in.
RunRequest typed() {
  RunRequest request;
  request.q = 5;
  request.rule = Rule::AtMost;
  request.resolution = 0.5;
  request.rounding = Rounding::Nearest;
  request.prior = {-1, 1, 1, 2};
  return request;
}

// The first fields are the input; those from q on are the settings expected in the returned run.
struct DefaultsCase {
  const char* name;
  RunRequest request;
  ProblemDefaults defaults;
  GivenSettings given;
  int q;
  Rule rule;
  double resolution;
  Rounding rounding;
  BoxBounds prior;
};

void PrintTo(const DefaultsCase& c, std::ostream* os) {
  *os << c.name;
}

class RunDefaults : public testing::TestWithParam<DefaultsCase> {};

TEST_P(RunDefaults, FillsInOnlyWhatIsNotGiven) {
  const DefaultsCase& c = GetParam();
  RunRequest request = c.request;
  // Set alike for each row, outside the table, because no flag or default may change them.
  request.view = View::Data;
  request.size = {7, 9};
  const RunRequest run = withProblemDefaults(request, c.defaults, kFilePrior, c.given);
  EXPECT_EQ(run.q, c.q);
  EXPECT_EQ(run.rule, c.rule);
  // Compared without a tolerance, as the resolution is to be handed on and not recomputed.
  EXPECT_EQ(run.resolution, c.resolution);
  EXPECT_EQ(run.rounding, c.rounding);
  EXPECT_EQ(run.prior, c.prior);
  // Not a problem's to say.
  EXPECT_EQ(run.view, View::Data);
  EXPECT_EQ(run.size, (PixelSize{7, 9}));
}

// With no flag set, the values from typed() must leave no trace in the result.
constexpr GivenSettings kNone{};
constexpr GivenSettings kEvery{true, true, true, true, true};
constexpr BoxBounds kFileBox{0, 1, 2, 3};
// Must stay equal to the prior in typed(), or the rows that give the prior fail.
constexpr BoxBounds kTypedBox{-1, 1, 1, 2};

// In the flag lists the first and fourth entries belong to q and the prior, the fifth to the
// rounding. OnlyQAndThePriorGiven mixes sources in one run: q = 5 and the prior are typed, while
// 0.25 comes from the file.
INSTANTIATE_TEST_SUITE_P(Requests, RunDefaults,
                         testing::Values(
                             // A file without defaults: the built-in ones, but rounded outward.
                             DefaultsCase{"NoDefaultsNoneGiven",
                                          typed(),
                                          {},
                                          kNone,
                                          0,
                                          Rule::Exactly,
                                          kResolution,
                                          Rounding::Outward,
                                          kFileBox},
                             DefaultsCase{"TheFilesDefaults", typed(), kAll, kNone, 3, Rule::AtMost,
                                          0.25, Rounding::Nearest, kFileBox},
                             DefaultsCase{"EverySettingGiven", typed(), kAll, kEvery, 5,
                                          Rule::AtMost, 0.5, Rounding::Nearest, kTypedBox},
                             DefaultsCase{"OnlyTheRoundingGiven",
                                          typed(),
                                          {},
                                          {false, false, false, false, true},
                                          0,
                                          Rule::Exactly,
                                          kResolution,
                                          Rounding::Nearest,
                                          kFileBox},
                             DefaultsCase{"OnlyQAndThePriorGiven",
                                          typed(),
                                          kAll,
                                          {true, false, false, true, false},
                                          5,
                                          Rule::AtMost,
                                          0.25,
                                          Rounding::Nearest,
                                          kTypedBox}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
