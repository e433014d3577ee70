#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "certify/Certify.h"
#include "certify/ModelMpfi.h"
#include "estimator/EstimatorSupport.h"
#include "interval/Arithmetic.h"
#include "model/Problem.h"

namespace {

// The rigorous enclosure of prediction k (1 to 6) over the box, as the
// certification computes it for the built-in problem.
std::array<double, 2> rigorousPrediction(const BoxBounds& x, int k) {
  const Problem problem = builtInProblem();
  MpfiEvaluator evaluator(problem.model, kCertifyPrecision);
  evaluator.load(x.p1Inf, x.p1Sup, x.p2Inf, x.p2Sup);
  const MpfiEnclosure y = evaluator.at(static_cast<double>(k));
  return {y.lower, y.upper};
}

// The built-in problem with measurement 1 written as [lower, upper] and
// every other as [-1, 10], which holds every prediction of the fixtures.
std::shared_ptr<const Problem> tightProblem(const std::string& lower, const std::string& upper) {
  Problem problem = builtInProblem();
  EXPECT_TRUE(makeMeasurement("1", lower, upper, problem.measurements[0]));
  for (std::size_t k = 1; k < 6; ++k) {
    EXPECT_TRUE(makeMeasurement(std::to_string(k + 1), "-1", "10", problem.measurements[k]));
  }
  problem.builtIn = false;
  return std::make_shared<const Problem>(std::move(problem));
}

// The certification's verdict on one box of the problem's run.
TriBool rigorousVerdict(const Problem& problem, const box& x) {
  MpfiModelTest test(problem, 0, Counting::Exactly, kCertifyPrecision);
  return test(x.item(1).inf(), x.item(1).sup(), x.item(2).inf(), x.item(2).sup());
}

// Rounding to nearest decides every box of the default runs as the rigorous
// arithmetic does, under both rules.
TEST(CertifyTest, EveryVerdictOfTheDefaultRunsIsConfirmed) {
  for (const Rule rule : {Rule::Exactly, Rule::AtMost}) {
    for (int q = 0; q <= 7; ++q) {
      SCOPED_TRACE("q = " + std::to_string(q) + (rule == Rule::AtMost ? " at most" : ""));
      const RunRecord record = est::recordedPaving(q, rule);
      const Certification c = certify(record);
      ASSERT_EQ(c.decisions.size(), record.decisions.size());
      ASSERT_EQ(c.boxes.size(), record.boxes.size());
      EXPECT_TRUE(c.allConfirmed());
      EXPECT_EQ(c.feasible.total() + c.infeasible.total(), record.decisions.size());
      EXPECT_GT(record.decisions.size(), 0u);
    }
  }
}

// The rigorous enclosure of a prediction holds the model at sampled points
// of the box, evaluated in doubles (up to their own rounding, far below the
// enclosure's width here).
TEST(CertifyTest, PredictionEnclosesTheModelAtSampledPoints) {
  const BoxBounds x{1.5, 2.25, 0.4, 0.9};
  for (int k = 1; k <= 6; ++k) {
    const auto [lower, upper] = rigorousPrediction(x, k);
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const double p1 = x.p1Inf + (x.p1Sup - x.p1Inf) * i / 4;
        const double p2 = x.p2Inf + (x.p2Sup - x.p2Inf) * j / 4;
        const double y = std::exp(-0.5 * (k - p1) * (k - p1) / p2) / std::sqrt(6.283 * p2);
        EXPECT_LE(lower, y) << "k " << k << " at " << p1 << ", " << p2;
        EXPECT_GE(upper, y) << "k " << k << " at " << p1 << ", " << p2;
      }
    }
  }
}

// Prediction 1 over a box, as the paver's test computes it: to nearest.
Interval nearestPrediction(const box& x, int k) {
  const Interval s = sqrt(Interval(6.283) * x.item(2));
  const Interval r = Interval(1.0) / s;
  const Interval d = Interval(static_cast<double>(k)) - x.item(1);
  return r * exp((Interval(-0.5) * sqr(d)) / x.item(2));
}

std::string shortest(double v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A measurement whose upper bound is the prediction's upper bound as
// rounded to nearest: the paver's test finds the prediction inside and
// accepts the box; the outward-rounded prediction reaches beyond it, so the
// rigorous test cannot accept it.
TEST(CertifyTest, BoundWithinAnUlpOfAPredictionIsNotConfirmed) {
  const box x = est::makeBox(1.5, 1.625, 0.5, 0.5625);
  const Interval nearest = nearestPrediction(x, 1);
  const std::string upper = shortest(nearest.sup());
  const std::string lower = shortest(nearest.inf() - 0.1);
  const std::shared_ptr<const Problem> tight = tightProblem(lower, upper);

  const auto [rigorousInf, rigorousSup] = rigorousPrediction(boundsOf(x), 1);
  ASSERT_GT(rigorousSup, nearest.sup()) << "the fixture needs outward rounding to reach beyond";
  ASSERT_LE(rigorousSup, std::nextafter(std::nextafter(nearest.sup(), 1.0), 1.0))
      << "within an ulp or two";

  // The paver's own test on these measurements.
  est::loadState(PlotFrame(), 0, 0);
  gData.item(1) =
      Interval(std::strtod(lower.c_str(), nullptr), std::strtod(upper.c_str(), nullptr));
  for (int k = 2; k <= 6; ++k) {
    gData.item(k) = Interval(-1, 10);
  }
  ASSERT_EQ(testBox(x), TriTrue);
  EXPECT_EQ(rigorousVerdict(*tight, x), TriMaybe);

  // The same through the certification of a record.
  RunRecord record;
  record.problem = tight;
  record.outliers = 0;
  record.decisions.push_back({boundsOf(x), TriTrue});
  record.boxes.push_back({BoxClass::Feasible, boundsOf(x), 0, true, 0, 1});
  const Certification c = certify(record);
  EXPECT_EQ(c.feasible.undecided, 1u);
  EXPECT_EQ(c.boxes[0], Check::Undecided);
  EXPECT_FALSE(c.allConfirmed());
}

// The mirror on the lower side: a measurement whose lower bound lies
// strictly between the outward-rounded prediction's lower bound a and the
// next double, so that its enclosure is [a, next(a)]. Rounded to nearest it
// is at most the nearest prediction's lower bound, and the paver's test
// accepts the box; the prediction may reach below the measurement, so the
// rigorous test cannot.
TEST(CertifyTest, LowerBoundWithinAnUlpOfAPredictionIsNotConfirmed) {
  const box x = est::makeBox(1.5, 1.625, 0.5, 0.5625);
  const Interval nearest = nearestPrediction(x, 1);
  const double a = rigorousPrediction(boundsOf(x), 1)[0];
  const double next = std::nextafter(a, 1.0);
  ASSERT_LT(a, nearest.inf()) << "the fixture needs outward rounding to reach below";
  char between[64];
  std::snprintf(between, sizeof between, "%.30Lg",
                (static_cast<long double>(a) + static_cast<long double>(next)) / 2);
  const double lowerDouble = std::strtod(between, nullptr);
  ASSERT_TRUE(lowerDouble == a || lowerDouble == next) << between;
  ASSERT_TRUE(std::string(between) != shortest(a) && std::string(between) != shortest(next))
      << "the text must lie strictly between the two doubles";
  const std::string upper = shortest(nearest.sup() + 0.1);
  const std::shared_ptr<const Problem> tight = tightProblem(between, upper);

  est::loadState(PlotFrame(), 0, 0);
  gData.item(1) = Interval(lowerDouble, std::strtod(upper.c_str(), nullptr));
  for (int k = 2; k <= 6; ++k) {
    gData.item(k) = Interval(-1, 10);
  }
  ASSERT_EQ(testBox(x), TriTrue);
  EXPECT_EQ(rigorousVerdict(*tight, x), TriMaybe);

  RunRecord record;
  record.problem = tight;
  record.outliers = 0;
  record.decisions.push_back({boundsOf(x), TriTrue});
  record.boxes.push_back({BoxClass::Feasible, boundsOf(x), 0, true, 0, 1});
  const Certification c = certify(record);
  EXPECT_EQ(c.feasible.undecided, 1u);
  EXPECT_EQ(c.boxes[0], Check::Undecided);
  EXPECT_FALSE(c.allConfirmed());
}

// Decisions set by hand, against what the rigorous test says of their boxes:
// per verdict the three answers are counted, and a box takes the worst of
// its decisions.
TEST(CertifyTest, CountsAnswersPerVerdictAndMarksTheWorstPerBox) {
  // [7.9, 8] x [0.01, 0.02] fits exactly four outliers and no other count.
  const BoxBounds fitsFour{7.9, 8, 0.01, 0.02};
  const BoxBounds prior{-2, 8, 0.01, 3};  // undecided for every q
  RunRecord record;
  record.outliers = 4;
  record.decisions = {{fitsFour, TriTrue},   // confirmed
                      {fitsFour, TriFalse},  // contradicted
                      {prior, TriTrue},      // undecided
                      {fitsFour, TriTrue}};  // confirmed
  record.boxes = {{BoxClass::Feasible, fitsFour, 0, false, 0, 1},
                  {BoxClass::Infeasible, fitsFour, 0, false, 1, 2},
                  {BoxClass::Boundary, fitsFour, 0, false, 0, 0},
                  {BoxClass::Feasible, prior, 0, false, 2, 4}};
  const Certification c = certify(record);
  EXPECT_EQ(c.feasible.confirmed, 2u);
  EXPECT_EQ(c.feasible.undecided, 1u);
  EXPECT_EQ(c.feasible.contradicted, 0u);
  EXPECT_EQ(c.infeasible.confirmed, 0u);
  EXPECT_EQ(c.infeasible.contradicted, 1u);
  const std::vector<Check> expected = {Check::Confirmed, Check::Contradicted, Check::Confirmed,
                                       Check::Undecided};
  EXPECT_EQ(c.boxes, expected);
}

// The certification tells how far it has got, as the paving does: counts
// that grow in steps, the last one all of the decisions.
TEST(CertifyTest, ProgressCountsUpToEveryDecision) {
  const RunRecord record = est::recordedPaving(4);
  ASSERT_GT(record.decisions.size(), 3 * kCertifyProgressDecisions);
  std::vector<std::size_t> told;
  const Certification c = certify(record, [&](std::size_t checked, std::size_t total) {
    EXPECT_EQ(total, record.decisions.size());
    told.push_back(checked);
  });
  ASSERT_EQ(told.size(), record.decisions.size() / kCertifyProgressDecisions + 1);
  for (std::size_t i = 0; i + 1 < told.size(); ++i) {
    EXPECT_EQ(told[i], (i + 1) * kCertifyProgressDecisions);
  }
  EXPECT_EQ(told.back(), record.decisions.size());
  EXPECT_EQ(c.decisions.size(), record.decisions.size());
}

}  // namespace
