// The document's model written as an expression, run by the program, gives
// exactly the paving's intervals and verdicts, under either rounding.
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "estimator/BuiltInTest.h"
#include "estimator/DataWorld.h"
#include "estimator/EstimatorSupport.h"
#include "estimator/Sivia.h"
#include "estimator/Verdict.h"
#include "interval/Arithmetic.h"
#include "model/Evaluate.h"
#include "model/Problem.h"
#include "model/Verdict.h"

namespace {

// Seventeen significant digits tell any two different doubles apart, so a mismatch in the last bit
// shows in the message. The stored sup field is printed beside sup() because the comparison below
// uses the field.
std::string fields(const Interval& x) {
  char s[160];
  std::snprintf(s, sizeof s, "[%.17g, %.17g] sup field %.17g%s%s", x.inf(), x.sup(), x.supField(),
                x.nonDegenerate() ? "" : " point", x.empty() ? " empty" : "");
  return s;
}

// Every field, so that a point and a proper interval with equal bounds
// differ.
::testing::AssertionResult sameFields(const Interval& got, const Interval& want) {
  // The bounds are compared with ==, without a tolerance: 0 and -0 count as equal, and a NaN bound
  // matches nothing, not even another NaN.
  if (got.inf() == want.inf() && got.supField() == want.supField() &&
      got.nonDegenerate() == want.nonDegenerate() && got.empty() == want.empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "program " << fields(got) << ", built-in " << fields(want);
}

// The built-in test's prediction at time k, operation by operation in its
// order.
Interval builtInPrediction(const Interval& x1, const Interval& x2, int k) {
  const Interval s = sqrt(Interval(6.283) * x2);
  const Interval r = Interval(1.0) / s;
  const Interval d = Interval(static_cast<double>(k)) - x1;
  // Evaluated as (-0.5 * sqr(d)) / x2, the grouping in the model texts below; dividing first could
  // round differently and break the exact match. sqr(d) is not d * d, which would treat the
  // factors as independent: for d = [-1, 2] the product is [-2, 4], the square [0, 4].
  return r * exp(Interval(-0.5) * sqr(d) / x2);
}

std::vector<box> randomBoxes(int count, bool p2Positive) {
  // The fixed seed lets a failing box be met again on the next run.
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> centre(-4, 10);
  // Without p2Positive the lower end of p2 can fall to -1, so some boxes lie partly or wholly
  // where the square root is undefined.
  std::uniform_real_distribution<double> p2Centre(p2Positive ? 0.0 : -1.0, 3.5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<box> boxes;
  for (int i = 0; i < count; ++i) {
    // Widths from 0 (a point component) to 10, spread over the scales.
    const auto width = [&](int j) {
      // j shifts the cycle so that the two components are never both points: i = 7 flattens the
      // first, i = 6 the second. Otherwise the exponent runs from -12 to 1, giving widths from
      // 1e-12 to 10.
      return (i + j) % 7 == 0 ? 0.0 : std::pow(10.0, -12 + 13 * unit(rng));
    };
    const double c1 = centre(rng);
    double lo2 = p2Centre(rng);
    // Keeps the whole box above 0, so that neither the square root nor the division by p2 meets 0.
    if (p2Positive && lo2 < 1e-3) {
      lo2 = 1e-3;
    }
    boxes.push_back(est::makeBox(c1, c1 + width(0), lo2, lo2 + width(1)));
  }
  return boxes;
}

TEST(ModelBuiltIn, MeasurementsAreThePavingsMeasurements) {
  est::loadState(PlotFrame(), 0, 0);
  const Problem p = builtInProblem();
  const char* const texts[6][2] = {{"0", "0.2"},   {"0.3", "2"}, {"0.3", "2"},
                                   {"0.1", "0.2"}, {"0.4", "2"}, {"-1", "0.1"}};
  // Fatal, because the loop below indexes six measurements.
  ASSERT_EQ(p.measurements.size(), 6u);
  EXPECT_TRUE(p.builtIn);
  EXPECT_TRUE(p.name.empty());
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("measurement " + std::to_string(k));
    const Measurement& m = p.measurements[k - 1];
    EXPECT_EQ(m.t.nearest, k);
    EXPECT_EQ(m.lower.text, texts[k - 1][0]);
    EXPECT_EQ(m.upper.text, texts[k - 1][1]);
    EXPECT_TRUE(sameFields(Interval(m.lower.nearest, m.upper.nearest), gData.item(k)));
  }
}

// The program's intervals are the built-in test's, which are the
// operations written out one by one.
void predictionsAreTheBuiltInIntervals(const Program& program) {
  const Problem builtIn = builtInProblem();
  IntervalEvaluator<NearestArithmetic> nearest(program);
  IntervalEvaluator<OutwardArithmetic> outward(program);
  BuiltInTest<NearestArithmetic> fastNearest(builtIn, 0, Counting::Exactly);
  BuiltInTest<OutwardArithmetic> fastOutward(builtIn, 0, Counting::Exactly);
  for (const box& x : randomBoxes(20000, false)) {
    nearest.load(x.item(1), x.item(2));
    outward.load(x.item(1), x.item(2));
    for (int k = 1; k <= 6; ++k) {
      const Interval t(static_cast<double>(k));
      const Interval want = builtInPrediction(x.item(1), x.item(2), k);
      const auto i = static_cast<std::size_t>(k - 1);
      // The written-out operations check the built-in test under nearest rounding, and the program
      // is then held to the same interval. Under outward rounding the reference is the built-in
      // test's own prediction.
      ASSERT_TRUE(sameFields(fastNearest.prediction(x.item(1), x.item(2), i), want))
          << "built-in test, k " << k << " on " << fields(x.item(1)) << " x " << fields(x.item(2));
      ASSERT_TRUE(sameFields(nearest.at(t).value, want))
          << "nearest, k " << k << " on " << fields(x.item(1)) << " x " << fields(x.item(2));
      ASSERT_TRUE(sameFields(outward.at(t).value, fastOutward.prediction(x.item(1), x.item(2), i)))
          << "outward, k " << k << " on " << fields(x.item(1)) << " x " << fields(x.item(2));
    }
  }
}

TEST(ModelBuiltIn, PredictionsAreTheBuiltInIntervals) {
  // The square written as a power is the same operation.
  for (const char* text : {"(1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2)",
                           "(1/sqrt(6.283*p2)) * exp((-0.5*(t-p1)^2)/p2)"}) {
    SCOPED_TRACE(text);
    const Result<Program> program = parseModel(text);
    ASSERT_TRUE(program.ok());
    // A fatal failure inside the helper returns from the helper only, so the other spelling of the
    // model is still tried.
    predictionsAreTheBuiltInIntervals(program.value());
  }
}

// The data view's curves: the program's doubles are the built-in curve's.
TEST(ModelBuiltIn, CurvesAreTheBuiltInCurves) {
  Problem p = builtInProblem();
  // With the flag cleared, curvesOf has to build curves from the program. The check on own guards
  // this: otherwise the loop could compare the built-in curves with themselves.
  p.builtIn = false;
  std::optional<ProblemCurves> own;
  const CurveFamily& program = curvesOf(p, own);
  ASSERT_TRUE(own.has_value()) << "not the program's curves";
  ASSERT_EQ(program.samples(), kBuiltInCurves.samples());
  std::vector<double> want(kCurveSamples);
  std::vector<double> got(kCurveSamples);
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> p1(-2, 8);
  std::uniform_real_distribution<double> p2(0.01, 3);
  for (int i = 0; i < 50; ++i) {
    // Far out in the built-in priors too.
    const double c1 = i % 10 == 9 ? 1e6 - p1(rng) : p1(rng);
    const double c2 = i % 10 == 8 ? 1e6 - p2(rng) : p2(rng);
    kBuiltInCurves.values(c1, c2, 0, kCurveSamples, want.data());
    program.values(c1, c2, 0, kCurveSamples, got.data());
    for (int l = 0; l < kCurveSamples; ++l) {
      ASSERT_EQ(program.time(l), kBuiltInCurves.time(l)) << "sample " << l;
      ASSERT_EQ(got[l], want[l]) << "sample " << l << " of (" << c1 << ", " << c2 << ")";
    }
  }
}

// Every box the paving tests, and below it as the paving would bisect.
template <class Visit>
void paving(const box& x, Visit& visit) {
  // Checked before the visit, so boxes narrower than the resolution are neither tested nor
  // counted.
  if (x.maxWidth() < kResolution) {
    return;
  }
  if (visit(x) != TriMaybe) {
    return;
  }
  box left(2, true);
  box right(2, true);
  bisect(x, left, right);
  paving(left, visit);
  paving(right, visit);
}

TEST(ModelBuiltIn, VerdictsAreTheBuiltInTests) {
  const Problem p = builtInProblem();
  for (const Counting rule : {Counting::Exactly, Counting::AtMost}) {
    // With six measurements, q = 6 requires none to fit and q = 7 goes one beyond, so the end of
    // the range is covered too.
    for (int q = 0; q <= 7; ++q) {
      SCOPED_TRACE("q " + std::to_string(q) + (rule == Counting::AtMost ? " at most" : ""));
      const Rule under = ruleOf(rule);
      // testBox and testBoxOutward receive the rule but not q, so q has to reach them through
      // state this run leaves behind; it must come before the first visit of each pass.
      runSivia(PlotFrame(), est::makeBox(0, 0.001, 0, 0.001), q, ModeNone);
      ModelTest<NearestArithmetic> test(p, q, rule);
      ModelTest<OutwardArithmetic> outward(p, q, rule);
      std::size_t boxes = 0;
      std::size_t differ = 0;
      const auto visit = [&](const box& x) {
        const TriBool want = testBox(x, under);
        ++boxes;
        // test(x) stands first so that it runs on every box, which the evaluation count below
        // relies on. A box counts once even if both roundings differ; from the fourth on, only the
        // count records it.
        if ((test(x) != want || outward(x) != testBoxOutward(x, under)) && ++differ <= 3) {
          ADD_FAILURE() << "the verdicts differ on " << fields(x.item(1)) << " x "
                        << fields(x.item(2));
        }
        // Returning the built-in verdict makes the bisection follow the built-in paving even where
        // the program disagrees.
        return want;
      };
      paving(est::prior(), visit);
      for (const box& x : randomBoxes(2000, true)) {
        (void)visit(x);
      }
      EXPECT_EQ(differ, 0u);
      EXPECT_EQ(test.evaluations(), boxes);  // every verdict went through the program
      // The random boxes alone make 2000, so a larger count shows that the paving visited at least
      // one box.
      EXPECT_GT(boxes, 2000u);
    }
  }
}

}  // namespace
