// The facts of each tested box against what the run recorded: the box is
// the one the run tested, and its explanation decides as the run did.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SteppingSupport.h"
#include "estimator/Verdict.h"
#include "interval/Box.h"
#include "interval/Outward.h"
#include "model/Evaluate.h"
#include "stepping/StepHistory.h"

namespace {

struct NextCase {
  const char* name;
  View view;
  int q;
  Rule rule;
  Rounding rounding;
  double resolution;
  const char* file = nullptr;  // an example problem file; none: the built-in problem
  std::optional<BoxBounds> prior = std::nullopt;  // none: the problem's
  bool small = false;                             // a run too short to reach every kind of test
};

// Rounded to nearest, the prediction at t = 4 over this box stays within
// 0.2, the measurement's upper bound, and the whole box is proved feasible
// at q = 4; rounded outward it is not.
constexpr BoxBounds kCrafted{3.9999, 4.0001, 3.978990927900684, 3.979090927900684};

void PrintTo(const NextCase& c, std::ostream* os) {
  *os << c.name;
}

RunRequest requestOf(const NextCase& c) {
  if (c.file != nullptr) {
    RunRequest request =
        stepping_test::exampleRequest(c.file, c.view, c.q, c.rounding, c.resolution);
    request.rule = c.rule;
    request.prior = c.prior.value_or(request.prior);
    return request;
  }
  RunRequest request = requestFor(c.view, c.q, c.prior.value_or(kPrior));
  request.rule = c.rule;
  request.rounding = c.rounding;
  request.resolution = c.resolution;
  return request;
}

std::string describe(const BoxBounds& b) {
  return "[" + std::to_string(b.p1Inf) + ", " + std::to_string(b.p1Sup) + "] x [" +
         std::to_string(b.p2Inf) + ", " + std::to_string(b.p2Sup) + "]";
}

// The measurement times and bounds the run's test reads: the built-in six
// at t = 1..6, or the problem's, to nearest or as their decimals' widest.
struct ReadMeasurement {
  double t;
  double lower;
  double upper;
};

std::vector<ReadMeasurement> measurementsOf(const RunRequest& request) {
  std::vector<ReadMeasurement> read;
  const bool outward = request.rounding == Rounding::Outward;
  for (const Measurement& m : request.problem->measurements) {
    read.push_back({m.t.nearest, outward ? m.lower.down : m.lower.nearest,
                    outward ? m.upper.up : m.upper.nearest});
  }
  return read;
}

class Next : public testing::TestWithParam<NextCase> {};

// Every test of the run, explained: the box the run tested (the prior
// first, an undecided box followed by its left half one level down), the
// measurements as the test reads them, counts that add up, and the verdict
// the run recorded for that box.
TEST_P(Next, ExplainsEveryTestAsTheRunDecidedIt) {
  const NextCase& c = GetParam();
  const RunRequest request = requestOf(c);
  StepHistory history(request);
  const RunRecord& record = history.record();
  const std::uint64_t n = history.tests();
  ASSERT_EQ(n, record.tests);
  ASSERT_GT(n, 0u);
  const std::vector<ReadMeasurement> read = measurementsOf(request);
  const long long required = static_cast<long long>(read.size()) - c.q;
  std::size_t decided = 0;
  std::size_t undecided = 0;
  std::size_t inside = 0;
  std::size_t outside = 0;
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::optional<TestFacts> facts = history.next(k);
    ASSERT_TRUE(facts) << "test " << k + 1 << " of " << n;
    SCOPED_TRACE("test " + std::to_string(k + 1) + " of " + std::to_string(n) + ", box " +
                 describe(facts->bounds) + " at depth " + std::to_string(facts->depth));
    ASSERT_EQ(facts->testsDone, k);
    if (k == 0) {
      ASSERT_EQ(facts->bounds, request.prior);
      ASSERT_EQ(facts->depth, 0);
    }
    ASSERT_LE(facts->settledBoxes, record.boxes.size());
    ASSERT_EQ(facts->measurements.size(), read.size());
    int nCertain = 0;
    int nPossible = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
      const MeasurementFacts& m = facts->measurements[i];
      ASSERT_EQ(m.t, read[i].t) << "measurement " << i;
      ASSERT_EQ(m.lower, read[i].lower) << "measurement " << i;
      ASSERT_EQ(m.upper, read[i].upper) << "measurement " << i;
      ASSERT_LE(m.predictedInf, m.predictedSup) << "measurement " << i;
      nCertain += m.verdict == MeasurementVerdict::Inside ? 1 : 0;
      nPossible += m.verdict != MeasurementVerdict::Outside ? 1 : 0;
      inside += m.verdict == MeasurementVerdict::Inside ? 1 : 0;
      outside += m.verdict == MeasurementVerdict::Outside ? 1 : 0;
    }
    ASSERT_EQ(facts->nCertain, nCertain);
    ASSERT_EQ(facts->nPossible, nPossible);
    ASSERT_EQ(facts->required, required);
    ASSERT_EQ(facts->verdict, countVerdict(nCertain, nPossible, required, countingOf(c.rule)));
    // The record keeps the box and the verdict of every deciding test.
    const std::optional<TestFacts> after = history.next(k + 1);
    if (facts->verdict == TriMaybe) {
      ++undecided;
      box left(2, true);
      box right(2, true);
      bisect(boxOf(facts->bounds), left, right);
      if (left.maxWidth() >= request.resolution) {
        ASSERT_TRUE(after);
        ASSERT_EQ(after->bounds, boundsOf(left)) << "the next test is not the left half";
        ASSERT_EQ(after->depth, facts->depth + 1);
      }
    } else {
      ++decided;
      ASSERT_LT(decided - 1, record.decisions.size());
      const Decision& d = record.decisions[decided - 1];
      ASSERT_EQ(d.bounds, facts->bounds) << "the run decided another box";
      ASSERT_EQ(d.verdict, facts->verdict) << "the run decided otherwise";
    }
  }
  EXPECT_EQ(decided, record.decisions.size());
  EXPECT_FALSE(history.next(n));
  EXPECT_FALSE(history.next(n + 1));
  if (c.small) {
    return;
  }
  // The table must reach each kind of test and of measurement.
  EXPECT_GT(undecided, 0u);
  EXPECT_GT(inside, 0u);
  EXPECT_GT(outside, 0u);
}

// The model at a point in doubles.
double modelAt(const RunRequest& request, double t, double p1, double p2) {
  if (request.problem) {
    DoubleEvaluator evaluator(request.problem->model);
    evaluator.load(p1, p2);
    return evaluator.at(t);
  }
  const double d = t - p1;
  return (1 / std::sqrt(6.283 * p2)) * std::exp((-0.5 * (d * d)) / p2);
}

// For chosen and random tests, the model at points of the box lies in the
// explained enclosure, inside the measurement where it says inside and off
// it where it says outside (up to the rounding of the point's evaluation).
TEST_P(Next, PointsOfTheBoxAgreeWithTheFacts) {
  const NextCase& c = GetParam();
  const RunRequest request = requestOf(c);
  StepHistory history(request);
  const std::uint64_t n = history.tests();
  std::vector<std::uint64_t> ks = {0, std::min<std::uint64_t>(1, n - 1), n / 2, n - 1};
  std::mt19937_64 random(23);
  for (int i = 0; i < 40; ++i) {
    ks.push_back(std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random));
  }
  for (const std::uint64_t k : ks) {
    const std::optional<TestFacts> facts = history.next(k);
    ASSERT_TRUE(facts);
    const BoxBounds& b = facts->bounds;
    SCOPED_TRACE("test " + std::to_string(k + 1) + ", box " + describe(b));
    for (int s = 0; s < 25; ++s) {
      const double p1 = b.p1Inf + (b.p1Sup - b.p1Inf) * (s % 5) / 4.0;
      const double p2 = b.p2Inf + (b.p2Sup - b.p2Inf) * (s / 5) / 4.0;
      for (const MeasurementFacts& m : facts->measurements) {
        const double y = modelAt(request, m.t, p1, p2);
        const double tolerance = 1e-12 * std::max(1.0, std::abs(y));
        SCOPED_TRACE("t = " + std::to_string(m.t) + ", y(" + std::to_string(p1) + ", " +
                     std::to_string(p2) + ") = " + std::to_string(y));
        EXPECT_GE(y, m.predictedInf - tolerance);
        EXPECT_LE(y, m.predictedSup + tolerance);
        if (m.verdict == MeasurementVerdict::Inside) {
          EXPECT_TRUE(y >= m.lower - tolerance && y <= m.upper + tolerance) << "said inside";
        } else if (m.verdict == MeasurementVerdict::Outside) {
          EXPECT_TRUE(y < m.lower + tolerance || y > m.upper - tolerance) << "said outside";
        }
      }
    }
  }
}

const NextCase kNextCases[] = {
    {"BuiltInNearestQ2", View::Parameters, 2, Rule::Exactly, Rounding::Nearest, kResolution},
    {"BuiltInOutwardQ2", View::Parameters, 2, Rule::Exactly, Rounding::Outward, kResolution},
    {"BuiltInAtMostQ4Data", View::Data, 4, Rule::AtMost, Rounding::Nearest, 0.02},
    {"BuiltInOutwardQ4Data", View::Data, 4, Rule::Exactly, Rounding::Outward, 0.05},
    {"ExponentialOutward", View::Parameters, 2, Rule::AtMost, Rounding::Outward, 0.005,
     "exponential.json"},
    {"ExponentialNearestExactlyData", View::Data, 3, Rule::Exactly, Rounding::Nearest, 0.01,
     "exponential.json"},
    // Where the two roundings decide differently: the test's own arithmetic.
    {"CraftedNearest", View::Parameters, 4, Rule::Exactly, Rounding::Nearest, 0.0001, nullptr,
     kCrafted, true},
    {"CraftedOutward", View::Parameters, 4, Rule::Exactly, Rounding::Outward, 0.0001, nullptr,
     kCrafted, true},
    {"CraftedFileNearest", View::Parameters, 4, Rule::Exactly, Rounding::Nearest, 0.0001,
     "document.json", kCrafted, true},
    {"CraftedFileOutward", View::Data, 4, Rule::Exactly, Rounding::Outward, 0.0001, "document.json",
     kCrafted, true},
};

INSTANTIATE_TEST_SUITE_P(Runs, Next, testing::ValuesIn(kNextCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
