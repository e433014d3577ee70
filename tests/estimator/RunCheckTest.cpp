// The rules a run must pass before any front-end starts it.
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "estimator/RunCheck.h"
#include "model/Problem.h"

namespace {

// Feeds a table of requests to checkRun and compares the answer with the exact text each row
// expects, where an empty string stands for a run that may start. A row that names a number of
// measurements gets a fresh problem of that many from problemOf; a row with 0 leaves
// request.problem unset, which selects the built-in problem and its stricter rules for the prior.
// No run is started, so even priors with huge sides cost nothing here.
constexpr double kInf = std::numeric_limits<double>::infinity();
// Both ends of [-kMax, kMax] are finite, but HI - LO overflows to infinity, so the case built on
// it tests the width and not the bounds.
constexpr double kMax = std::numeric_limits<double>::max();

// A problem of n measurements, for q to be checked against.
std::shared_ptr<const Problem> problemOf(int n) {
  std::vector<Measurement> measurements(static_cast<std::size_t>(n));
  // The rows are identical because just their number matters: it is the upper end of the range for
  // q.
  for (Measurement& m : measurements) {
    EXPECT_TRUE(makeMeasurement("1", "0", "1", m));
  }
  Result<Problem> problem =
      makeProblem(parseModel("p1 + p2*t").value(), measurements, {0, 1, 0, 1});
  // EXPECT and not ASSERT, because ASSERT returns without a value and so works in void functions
  // only.
  EXPECT_TRUE(problem.ok());
  return std::make_shared<const Problem>(std::move(problem).value());
}

struct CheckCase {
  const char* name;
  BoxBounds prior;
  double resolution;
  int q;
  int measurements;     // 0: the built-in problem
  std::string refusal;  // refusalText, or empty when the run may start
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class RunCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(RunCheck, AcceptsOrRefusesInOneLine) {
  const CheckCase& c = GetParam();
  RunRequest request;
  request.prior = c.prior;
  request.resolution = c.resolution;
  request.q = c.q;
  if (c.measurements > 0) {
    request.problem = problemOf(c.measurements);
  }
  const Result<void, RunRefusal> checked = checkRun(request);
  // error() is read only once ok() is false. Comparing whole texts catches a wrong verdict and a
  // wrong wording alike.
  EXPECT_EQ(checked.ok() ? std::string() : refusalText(checked.error()), c.refusal);
}

// Takes the resolution as text, since the refusal prints 10 and not 10.0. The limit counts
// resolutions per side: 10 / 0.0001 = 100000 is accepted, while 10.001 / 0.0001 = 100010 is
// refused.
std::string tooFine(const char* resolution) {
  return std::string("resolution ") + resolution +
         " too fine for the prior; accepted: at most 100000 resolutions along each side of the "
         "prior";
}

// Limits are tested on both sides where they can be: q = 3 passes for 3 measurements and q = 4
// does not. 0.0003 has no exact binary form, yet 30 / 0.0003 must still count as 100000.
const CheckCase kCases[] = {
    {"TheWindowsRun", kPrior, kResolution, 2, 0, ""},
    // The built-in problem takes any q, passed to the run as is.
    {"BuiltInTakesAnyQ", kPrior, kResolution, -2147483647 - 1, 0, ""},
    {"ResolutionBelowTheRange", kPrior, 0.00009, 0, 0,
     "resolution 9e-05 out of range; accepted: a number from 0.0001 to 10, e.g. 0.02"},
    {"ResolutionAboveTheRange", kPrior, 10.5, 0, 0,
     "resolution 10.5 out of range; accepted: a number from 0.0001 to 10, e.g. 0.02"},
    {"ResolutionNotANumber", kPrior, std::nan(""), 0, 0,
     "resolution nan out of range; accepted: a number from 0.0001 to 10, e.g. 0.02"},
    {"BuiltInPriorBeyond1e6",
     {-2e7, 8, 0.01, 3},
     kResolution,
     0,
     0,
     "prior [-20000000, 8] x [0.01, 3] out of range; accepted: finite bounds within 1e6 with LO "
     "< HI on each side and p2 above 0"},
    {"BuiltInPriorDownToP2Zero",
     {-2, 8, 0, 3},
     kResolution,
     0,
     0,
     "prior [-2, 8] x [0, 3] reaches p2 <= 0, where the model divides by p2; accepted: finite "
     "bounds within 1e6 with LO < HI on each side and p2 above 0"},
    {"ProblemPriorDownToP2Zero", {-2, 8, -1, 3}, kResolution, 0, 3, ""},
    {"ProblemPriorFlat",
     {1, 1, 0, 1},
     kResolution,
     0,
     3,
     "prior [1, 1] x [0, 1] has an empty side; accepted: finite bounds with LO < HI on each "
     "side"},
    {"ProblemPriorInfinite",
     {0, kInf, 0, 1},
     kResolution,
     0,
     3,
     "prior [0, inf] x [0, 1] out of range; accepted: finite bounds with LO < HI on each side"},
    {"QOfAllMeasurements", {0, 1, 0, 1}, kResolution, 3, 3, ""},
    {"QAboveTheMeasurements",
     {0, 1, 0, 1},
     kResolution,
     4,
     3,
     "outlier count 4 out of range for 3 measurements; accepted: a whole number from 0 to 3"},
    {"QAboveOneMeasurement",
     {0, 1, 0, 1},
     kResolution,
     2,
     1,
     "outlier count 2 out of range for 1 measurement; accepted: a whole number from 0 to 1"},
    {"NegativeQOfAProblem",
     {0, 1, 0, 1},
     kResolution,
     -1,
     3,
     "outlier count -1 out of range for 3 measurements; accepted: a whole number from 0 to 3"},
    // The depth bound, for every problem alike.
    {"AtTheDepthBound", {0, 10, 0.01, 3}, 0.0001, 0, 0, ""},
    {"AtTheDepthBoundInDecimal", {0, 30, 1, 2}, 0.0003, 0, 3, ""},
    {"PastTheDepthBound", {0, 10.001, 0.01, 3}, 0.0001, 0, 0, tooFine("0.0001")},
    {"PriorOf1e9EitherSide", {-1e9, 1e9, 0, 1}, 0.0001, 0, 3, tooFine("0.0001")},
    {"SideBeyondTheDoubles", {-kMax, kMax, 0, 1}, 10, 0, 3, tooFine("10")},
    {"SideOfOneAt1e12", {1e12, 1e12 + 1, 0, 1}, 0.0001, 0, 3, ""},
};

INSTANTIATE_TEST_SUITE_P(Requests, RunCheck, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
