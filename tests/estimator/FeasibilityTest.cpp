#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "support/Trace.h"

namespace {

using est::makeBox;

// The built-in measurement set in a data-view frame of the window's size.
class FeasibilityTest : public ::testing::Test {
 protected:
  void SetUp() override { est::loadState(PlotFrame(traced_.surface(), -1, 8, -2, 4), 0, 0); }

  TriBool verdict(const box& x, int q, int mode) {
    gOutliers = q;
    gMode = mode;
    return testBox(x);
  }

  trace::TracedSurface traced_{680, 441};
};

// Every prediction over the prior is about [0, 3.99] and overlaps its
// measurement, so nCertain = 0 and nPossible = 6: undecided whatever
// 0 <= nRequired <= 6.
TEST_F(FeasibilityTest, WholePriorIsUndecidedForEveryQFromZeroToSix) {
  const box prior = est::prior();
  for (int q = 0; q <= 6; ++q) {
    SCOPED_TRACE("q = " + std::to_string(q));
    EXPECT_EQ(verdict(prior, q, ModeParameters), TriMaybe);
  }
}

// Over [7.9, 8] x [0.01, 0.02] measurements 1 and 6 hold for certain and the
// other four fail for certain: only exactly four outliers fit.
TEST_F(FeasibilityTest, BoxWithTwoCertainMeasurementsFitsOnlyFourOutliers) {
  const box x = makeBox(7.9, 8, 0.01, 0.02);
  for (int q = -1; q <= 8; ++q) {
    SCOPED_TRACE("q = " + std::to_string(q));
    EXPECT_EQ(verdict(x, q, ModeParameters), q == 4 ? TriTrue : TriFalse);
  }
  EXPECT_EQ(traced_.take(), "") << "ModeParameters draws nothing, not even for an accepted box";
}

// nRequired = 6 - q outside 0..6 can never be met.
TEST_F(FeasibilityTest, OutlierCountsOutsideZeroToSixRejectEveryBox) {
  const box boxes[] = {est::prior(), makeBox(7.9, 8, 0.01, 0.02), makeBox(2, 3, 0.5, 1)};
  for (const int q : {7, 8, 100, INT_MAX, -1, -6, -100, INT_MIN}) {
    for (const box& x : boxes) {
      SCOPED_TRACE("q = " + std::to_string(q) + ", box [" + std::to_string(x.item(1).inf()) + ", " +
                   std::to_string(x.item(1).sup()) + "] x [" + std::to_string(x.item(2).inf()) +
                   ", " + std::to_string(x.item(2).sup()) + "]");
      EXPECT_EQ(verdict(x, q, ModeData), TriFalse);
    }
  }
  EXPECT_EQ(traced_.take(), "");
}

// The counting and the verdict rule on measurements chosen for the box
// [2.5, 3.5] x [0.5, 1]. Each prediction lies in [0, u] with
// u = 1 / sqrt(6.283 * 0.5); for k = 3, whose time lies in the p1 range,
// the upper bound is u itself (exp(0) = 1).
//   I: [-100, 100], certainly inside      O: [10, 11], certainly outside
//   P: [-100, 0.99 u], overlapping        T: [u, u + 1], touching at u
//   A: [u', u + 1] with u' the next double above u: just apart
struct RuleCase {
  const char* name;
  const char* measurements;  // one letter per k = 1..6
  int q;
  TriBool expected;
};

const RuleCase kRuleCases[] = {
    {"AllInsideNoOutlier", "IIIIII", 0, TriTrue},
    {"AllInsideIsNotOneOutlier", "IIIIII", 1, TriFalse},
    {"OneOverlapKeepsZeroOutliersOpen", "IIPIII", 0, TriMaybe},
    {"OneOverlapKeepsOneOutlierOpen", "IIPIII", 1, TriMaybe},
    {"TwoCertainAreTooManyForFiveOutliers", "IOOOOI", 5, TriFalse},
    {"OneCertainFitsFiveOutliers", "IOOOOO", 5, TriTrue},
    {"OneCertainOneOverlapUndecidedForFive", "IOPOOO", 5, TriMaybe},
    {"AllApartFitsSixOutliers", "OOOOOO", 6, TriTrue},
    {"OneCertainRejectsSixOutliers", "OOOOOI", 6, TriFalse},
    {"OneOverlapUndecidedForSix", "OOPOOO", 6, TriMaybe},
    {"TooFewPossibleForZeroOutliers", "IIOIII", 0, TriFalse},
    {"TouchingCountsAsPossibleForZero", "IITIII", 0, TriMaybe},
    {"TouchingCountsAsPossibleForOne", "IITIII", 1, TriMaybe},
    {"JustApartIsNotPossibleForZero", "IIAIII", 0, TriFalse},
    {"JustApartIsAnOutlierForOne", "IIAIII", 1, TriTrue},
};

TEST_F(FeasibilityTest, CountsCertainAndPossibleMeasurements) {
  const box x = makeBox(2.5, 3.5, 0.5, 1);
  const double u = 1 / std::sqrt(6.283 * 0.5);
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.measurements + ", q = " + std::to_string(c.q));
    for (int k = 1; k <= 6; ++k) {
      switch (c.measurements[k - 1]) {
        case 'I':
          gData.item(k) = Interval(-100, 100);
          break;
        case 'O':
          gData.item(k) = Interval(10, 11);
          break;
        case 'P':
          gData.item(k) = Interval(-100, 0.99 * u);
          break;
        case 'T':
          gData.item(k) = Interval(u, u + 1);
          break;
        case 'A':
          gData.item(k) = Interval(std::nextafter(u, 2.0), u + 1);
          break;
        default:
          FAIL() << "unknown letter";
      }
    }
    EXPECT_EQ(verdict(x, c.q, ModeParameters), c.expected);
  }
}

// The prediction of measurement 1 over [2.5, 3.5] x [0.6, 1.2], bound by
// bound in the binding order of operations. Here E / S in place of
// (1 / S) x E would come out one rounding narrower at both ends.
TEST_F(FeasibilityTest, PredictionBoundsFollowTheOperationOrder) {
  const double p1Low = 2.5, p1High = 3.5, p2Low = 0.6, p2High = 1.2;
  const double dLow = 1 + -p1High, dHigh = 1 + -p1Low;  // [1] - X1, both negative
  const double qLow = dHigh * dHigh, qHigh = dLow * dLow;
  const double mLow = -0.5 * qHigh, mHigh = -0.5 * qLow;
  const double eLow = std::exp(mLow / p2Low), eHigh = std::exp(mHigh / p2High);
  const double sLow = std::sqrt(6.283 * p2Low), sHigh = std::sqrt(6.283 * p2High);
  const double yLow = (1 / sHigh) * eLow, yHigh = (1 / sLow) * eHigh;

  struct Case {
    const char* name;
    Interval measurement;
    TriBool expected;  // with the other five certain and q = 0
  };
  const Case cases[] = {
      {"TouchesUpperBound", Interval(yHigh, yHigh + 1), TriMaybe},
      {"JustAboveUpperBound", Interval(std::nextafter(yHigh, 2.0), yHigh + 1), TriFalse},
      {"TouchesLowerBound", Interval(yLow - 1, yLow), TriMaybe},
      {"JustBelowLowerBound", Interval(yLow - 1, std::nextafter(yLow, -1.0)), TriFalse},
  };
  const box x = makeBox(p1Low, p1High, p2Low, p2High);
  for (int k = 2; k <= 6; ++k) {
    gData.item(k) = Interval(-100, 100);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gData.item(1) = c.measurement;
    EXPECT_EQ(verdict(x, 0, ModeParameters), c.expected);
  }
}

// 680 x 441 over [-1, 8] x [-2, 4]: sx = ox = 75.55555725097656, sy = -73.5,
// oy = 294. The curve of the midpoint (7.95, 0.015) peaks at
// 1 / sqrt(6.283 * 0.015), row 54.58, at column 676.22.
TEST_F(FeasibilityTest, AcceptedBoxDrawsOneCurveInTheDataView) {
  ASSERT_EQ(verdict(makeBox(7.9, 8, 0.01, 0.02), 4, ModeData), TriTrue);
  const std::vector<std::string> lines = traced_.takeLines();
  ASSERT_EQ(lines.size(), 2u * 10001u);

  std::vector<std::vector<long long>> ellipses;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    ASSERT_EQ(lines[i], "Pen.Color 0x808080") << "line " << i + 1;
    ASSERT_EQ(trace::kind(lines[i + 1]), "Ellipse") << "line " << i + 2 << ": " << lines[i + 1];
    ellipses.push_back(trace::arguments(lines[i + 1]));
  }
  // t = 0 and t = 10, both far from the peak: on the time axis, row 294.
  EXPECT_EQ(lines[1], "Ellipse 74 293 76 295");
  EXPECT_EQ(lines.back(), "Ellipse 830 293 832 295");

  long long top = ellipses[0][1];
  for (const auto& e : ellipses) {
    top = std::min(top, e[1]);
  }
  EXPECT_EQ(top, 53) << "peak row";
  // Sample l is at t = l * 0.001: the top row is reached around l = 7950.
  EXPECT_EQ(ellipses[7950][1], top) << "t = 7.95 is not on the top row";
  for (std::size_t l = 0; l < ellipses.size(); ++l) {
    if (ellipses[l][1] == top) {
      EXPECT_NEAR(static_cast<double>(ellipses[l][0] + ellipses[l][2]) / 2, 676.22, 1.5)
          << "top-row dot of sample " << l;
      EXPECT_NEAR(static_cast<double>(l), 7950, 20) << "top-row sample";
    }
  }
}

struct SilentCase {
  const char* name;
  int q;
  int mode;
  TriBool expected;
};

const SilentCase kSilentCases[] = {
    {"AcceptedInParameterView", 4, ModeParameters, TriTrue},
    {"AcceptedInModeZero", 4, 0, TriTrue},
    {"AcceptedInModeThree", 4, 3, TriTrue},
    {"RejectedWithoutOutliersInDataView", 0, ModeData, TriFalse},
    {"RejectedWithFiveOutliersInDataView", 5, ModeData, TriFalse},
    {"UndecidedPriorInDataView", 2, ModeData, TriMaybe},
};

// Only an accepted box in the data view draws.
TEST_F(FeasibilityTest, DrawsNothingUnlessAcceptedInDataView) {
  for (const SilentCase& c : kSilentCases) {
    SCOPED_TRACE(c.name);
    const box x = c.expected == TriMaybe ? est::prior() : makeBox(7.9, 8, 0.01, 0.02);
    EXPECT_EQ(verdict(x, c.q, c.mode), c.expected);
    EXPECT_EQ(traced_.take(), "");
  }
}

}  // namespace
