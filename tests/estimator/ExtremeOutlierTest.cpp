// Outlier counts at the ends of the 32-bit range. The required count 6 - q
// once was an int, which overflows for q < INT_MIN + 6: the verdicts came out
// right by luck of the wrap-around, so the fault shows as a report in the
// sanitizer build; every build checks the verdicts and the drawing.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "support/Trace.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

// No box can meet any of these, as with 7 outliers.
constexpr int kNoBoxFits = 7;

struct ExtremeCase {
  const char* name;
  int q;
};

const ExtremeCase kExtremeCases[] = {
    {"IntMin", INT_MIN},
    {"IntMinPlusOne", INT_MIN + 1},
    {"LastOverflowing", INT_MIN + 5},
    {"FirstInRange", INT_MIN + 6},
    {"IntMaxMinusOne", INT_MAX - 1},
    {"IntMax", INT_MAX},
};

class ExtremeOutlierTest : public ::testing::TestWithParam<ExtremeCase> {};

// The prior, a box with two certain and four certainly failed measurements,
// a box in the middle and one far from every measurement.
TEST_P(ExtremeOutlierTest, TestBoxRejectsEveryBoxInBothModes) {
  const box boxes[] = {est::prior(), est::makeBox(7.9, 8, 0.01, 0.02), est::makeBox(2, 3, 0.5, 1),
                       est::makeBox(-2, -1.9, 2.9, 3)};
  trace::TracedSurface traced(kWidth, kHeight);
  for (const int mode : {ModeParameters, ModeData}) {
    est::loadState(PlotFrame(traced.surface(), -1, 8, -2, 4), GetParam().q, mode);
    for (const box& x : boxes) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", box [" + std::to_string(x.item(1).inf()) +
                   ", " + std::to_string(x.item(1).sup()) + "] x [" +
                   std::to_string(x.item(2).inf()) + ", " + std::to_string(x.item(2).sup()) + "]");
      EXPECT_EQ(testBox(x), TriFalse);
    }
  }
  EXPECT_EQ(traced.take(), "") << "a rejected box draws no curve";
}

// The paver decides the prior at its first test and stops.
TEST_P(ExtremeOutlierTest, PaverRejectsThePriorAtOnce) {
  trace::TracedSurface traced(kWidth, kHeight);
  est::loadState(PlotFrame(traced.surface(), -2, 8, 0.01, 3), GetParam().q, ModeParameters);
  est::gTested.clear();
  EXPECT_EQ(sivia(est::prior(), est::recordingTest), TriFalse);
  ASSERT_EQ(est::gTested.size(), 1u);
  EXPECT_EQ(est::gTested.front().verdict, TriFalse);
}

// Whole runs draw exactly what a count that no box meets draws.
TEST_P(ExtremeOutlierTest, RunsDrawAsWhenNoBoxFits) {
  for (const int mode : {ModeParameters, ModeData}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    trace::TracedSurface expected(kWidth, kHeight);
    runSivia(PlotFrame(expected.surface(), -2, 8, 0.01, 3), est::prior(), kNoBoxFits, mode);
    trace::TracedSurface actual(kWidth, kHeight);
    runSivia(PlotFrame(actual.surface(), -2, 8, 0.01, 3), est::prior(), GetParam().q, mode);
    EXPECT_EQ(gOutliers, GetParam().q);
    const std::string difference = trace::firstDifference(actual.takeLines(), expected.takeLines());
    EXPECT_EQ(difference, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Outliers, ExtremeOutlierTest, ::testing::ValuesIn(kExtremeCases),
                         [](const ::testing::TestParamInfo<ExtremeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
