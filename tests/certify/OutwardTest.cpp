// The outward-rounded inclusion test against the rigorous check: its
// prediction holds the model's 200-bit enclosure, every verdict it reaches
// is one that MPFI reaches too, and the crafted prior that rounding to
// nearest proves feasible is no longer proved so.
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certify/Certify.h"
#include "certify/ModelMpfi.h"
#include "estimator/BuiltInTest.h"
#include "estimator/EstimatorSupport.h"
#include "estimator/Verdict.h"
#include "interval/Outward.h"
#include "model/Problem.h"

namespace {

constexpr double kCraftedP2 = 3.978990927900684;
// At (4, kCraftedP2) the prediction at t = 4 is 0.2000000000000000129...,
// above the measurement's upper bound 0.2; rounded to nearest it comes out
// at most the double nearest 0.2.
const BoxBounds kCrafted{3.9999, 4.0001, kCraftedP2, 3.979090927900684};
constexpr double kCraftedResolution = 0.0001;

std::string show(const BoxBounds& b) {
  std::ostringstream s;
  s.precision(17);
  s << "[" << b.p1Inf << ", " << b.p1Sup << "] x [" << b.p2Inf << ", " << b.p2Sup << "]";
  return s.str();
}

double steps(double v, int n) {
  for (; n > 0; --n) {
    v = outward::nextUp(v);
  }
  for (; n < 0; ++n) {
    v = outward::nextDown(v);
  }
  return v;
}

// Boxes whose predictions land on or next to a measurement bound: p1 = k and
// p2 = 1 / (6.283 b^2) put the peak of prediction k at b. Around each, a
// point, boxes a few doubles wide on either side and one 1e-9 wide.
std::vector<BoxBounds> adversarialBoxes() {
  std::vector<BoxBounds> boxes = {kCrafted, {4, 4, kCraftedP2, kCraftedP2}};
  const double peaks[] = {0.2, 0.3, 0.1, 0.4, 2};
  for (int k = 1; k <= 6; ++k) {
    for (const double b : peaks) {
      const double p1 = k;
      const double p2 = 1 / (6.283 * b * b);
      for (const int n : {-2, -1, 0, 1, 2}) {
        const double q = steps(p2, n);
        boxes.push_back({p1, p1, q, q});
        boxes.push_back({steps(p1, -1), steps(p1, 1), q, steps(q, 2)});
      }
      boxes.push_back({p1 - 1e-9, p1 + 1e-9, p2 - 1e-9, p2 + 1e-9});
    }
  }
  // Huge and tiny widths, and a p2 so small that exp's argument is huge.
  boxes.push_back({-2, 8, 0.01, 3});
  boxes.push_back({-1e6, 1e6, 1e-300, 1e6});
  boxes.push_back({7.9, 8, 0.01, 0.02});
  boxes.push_back({3, 3, 1e-300, 1e-300});
  boxes.push_back({2.5, 2.5, 5e-324, 1e-323});
  boxes.push_back({-1e6, -1e6, 1e6, 1e6});
  return boxes;
}

std::vector<BoxBounds> randomBoxes(std::uint64_t seed, int n) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<> p1(-2, 8);
  std::uniform_real_distribution<> logP2(-2, std::log10(3.0));
  std::uniform_real_distribution<> logWidth(-15, 0);
  std::vector<BoxBounds> boxes;
  for (int i = 0; i < n; ++i) {
    const double a = p1(rng);
    const double c = std::pow(10.0, logP2(rng));
    boxes.push_back(
        {a, a + std::pow(10.0, logWidth(rng)), c, c + c * std::pow(10.0, logWidth(rng))});
  }
  return boxes;
}

std::vector<BoxBounds> allBoxes() {
  std::vector<BoxBounds> boxes = adversarialBoxes();
  const std::vector<BoxBounds> random = randomBoxes(0x0f7a'5e11, 3000);
  boxes.insert(boxes.end(), random.begin(), random.end());
  return boxes;
}

// Each prediction holds MPFI's evaluation of the same expression at 200
// bits, read back outward to doubles: an outward bound can be inside it
// only by cutting into the exact range.
TEST(OutwardTest, PredictionHoldsTheModelAt200Bits) {
  const Problem problem = builtInProblem();
  MpfiEvaluator exact(problem.model, 200);
  BuiltInTest<OutwardArithmetic> test(problem, 0, Counting::Exactly);
  for (const BoxBounds& b : allBoxes()) {
    const Interval p1(b.p1Inf, b.p1Sup);
    const Interval p2(b.p2Inf, b.p2Sup);
    exact.load(b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup);
    for (int k = 1; k <= 6; ++k) {
      const Interval y = test.prediction(p1, p2, static_cast<std::size_t>(k - 1));
      const MpfiEnclosure at = exact.at(static_cast<double>(k));
      const double lower = at.lower;
      const double upper = at.upper;
      ASSERT_TRUE(y.inf() <= lower && upper <= y.sup())
          << "k " << k << " over " << show(b) << ": [" << y.inf() << ", " << y.sup() << "] misses ["
          << lower << ", " << upper << "]";
    }
  }
}

// A verdict the outward test reaches is reached by MPFI at 200 bits as well,
// for every q and both rules.
TEST(OutwardTest, EveryVerdictIsTheRigorousOne) {
  const std::vector<BoxBounds> boxes = allBoxes();
  for (const Rule rule : {Rule::Exactly, Rule::AtMost}) {
    for (int q = 0; q <= 6; ++q) {
      const Problem problem = builtInProblem();
      MpfiModelTest exact(problem, q, countingOf(rule), 200);
      runSivia(PlotFrame(), est::makeBox(0, 0.001, 0, 0.001), q, ModeNone);
      std::size_t decided = 0;
      for (const BoxBounds& b : boxes) {
        const TriBool v = testBoxOutward(boxOf(b), rule);
        if (v != TriMaybe) {
          ++decided;
          ASSERT_EQ(exact(b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup), v)
              << "q " << q << " over " << show(b);
        }
      }
      EXPECT_GT(decided, 0u) << "q " << q;
    }
  }
}

RunRecord craftedRun(Rounding rounding) {
  RunRecord record;
  RunRequest request = requestFor(View::Parameters, 4, kCrafted);
  request.resolution = kCraftedResolution;
  request.rounding = rounding;
  runSivia(PlotFrame(), request, ModeNone, RunOutputs(&record));
  return record;
}

bool provedWholly(const RunRecord& record) {
  return record.boxes.size() == 1 && record.boxes[0].wholePrior &&
         record.boxes[0].cls == BoxClass::Feasible;
}

TEST(OutwardTest, CraftedPriorIsNoLongerProvedFeasible) {
  // The fixture: rounding to nearest proves the whole prior feasible, and
  // the rigorous check cannot confirm it.
  const RunRecord nearest = craftedRun(Rounding::Nearest);
  ASSERT_TRUE(provedWholly(nearest));
  ASSERT_FALSE(certify(nearest).allConfirmed());

  const RunRecord rounded = craftedRun(Rounding::Outward);
  EXPECT_EQ(rounded.rounding, Rounding::Outward);
  EXPECT_FALSE(provedWholly(rounded));
  EXPECT_TRUE(certify(rounded).allConfirmed());
  // The point where the prediction leaves the measurement is in no
  // feasible box.
  for (const SettledBox& s : rounded.boxes) {
    if (s.cls == BoxClass::Feasible) {
      EXPECT_FALSE(s.bounds.p1Inf <= 4 && 4 <= s.bounds.p1Sup && s.bounds.p2Inf == kCraftedP2)
          << show(s.bounds);
    }
  }
}

std::size_t differingBoxes(const RunRecord& a, const RunRecord& b) {
  std::size_t n = a.boxes.size() > b.boxes.size() ? a.boxes.size() - b.boxes.size()
                                                  : b.boxes.size() - a.boxes.size();
  for (std::size_t i = 0; i < a.boxes.size() && i < b.boxes.size(); ++i) {
    n += a.boxes[i].cls != b.boxes[i].cls || !(a.boxes[i].bounds == b.boxes[i].bounds) ? 1 : 0;
  }
  return n;
}

// The default runs under outward rounding: every verdict confirmed by the
// rigorous check, and the paving box for box the one rounding to nearest
// draws (no verdict of theirs lies within the few ulps that outward
// rounding gives up).
TEST(OutwardTest, DefaultRunsAreConfirmedAndPavedAsToNearest) {
  for (const Rule rule : {Rule::Exactly, Rule::AtMost}) {
    for (int q = 0; q <= 7; ++q) {
      SCOPED_TRACE("q = " + std::to_string(q) + (rule == Rule::AtMost ? " at most" : ""));
      RunRecord rounded;
      RunRequest request = requestFor(View::Parameters, q);
      request.rule = rule;
      request.rounding = Rounding::Outward;
      runSivia(PlotFrame(), request, ModeNone, RunOutputs(&rounded));
      EXPECT_TRUE(certify(rounded).allConfirmed());
      const RunRecord nearest = est::recordedPaving(q, rule);
      EXPECT_EQ(differingBoxes(nearest, rounded), 0u)
          << nearest.boxes.size() << " boxes to nearest, " << rounded.boxes.size() << " outward";
    }
  }
}

}  // namespace
