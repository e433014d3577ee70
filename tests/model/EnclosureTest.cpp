// The outward interval evaluator encloses the model's exact values, checked
// against MPFI at 200 bits, where the model is defined and where it is not;
// the double evaluator and MPFI agree with it; the outward test's verdicts
// hold at the points of their boxes.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certify/ModelMpfi.h"
#include "model/Evaluate.h"
#include "model/Problem.h"
#include "model/Verdict.h"
#include "support/ModelText.h"

namespace {

constexpr int kExact = 200;

// Models with undefined regions (sqrt and log below 0, poles) and every
// operation.
const char* const kModels[] = {
    "(1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2)",
    "20*exp(-p1*t) - 8*exp(-p2*t)",
    "sqrt(p1 - t) + log(p2)",
    "1/(p1 - t) + p2^-3",
    "(t-p1)^3 - p2^4 + abs(p1)*sin(p2*t) - cos(p1/t)",
    "exp(p1*t)/p2 - log(t + p2^2)",
    "sqrt(sqr(p1) - 1)*t + p2^0 - (-p2)^5 + p1^-2",
    "-t^2 + 0.1*p1 - 1e-3/p2",
    "sin(1e3*p1) + cos(t*p2)^2 - sin(p1)*cos(p2)",
};
const char* const kTimes[] = {"0.1", "1", "2.5", "-3", "7"};

struct Box2 {
  double p1Lower, p1Upper, p2Lower, p2Upper;
};

std::string shown(const Box2& b) {
  char s[160];
  std::snprintf(s, sizeof s, "[%.17g, %.17g] x [%.17g, %.17g]", b.p1Lower, b.p1Upper, b.p2Lower,
                b.p2Upper);
  return s;
}
std::string shown(const Interval& x) {
  char s[100];
  std::snprintf(s, sizeof s, "[%.17g, %.17g]%s", x.inf(), x.sup(), x.empty() ? " empty" : "");
  return s;
}

// Random boxes over every scale, some of them points, some of them flat.
std::vector<Box2> randomBoxes(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> centre(-5, 5);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Box2> boxes;
  for (int i = 0; i < count; ++i) {
    const auto width = [&](int j) {
      return (i + j) % 9 == 0 ? 0.0 : std::pow(10.0, -12 + 13 * unit(rng));
    };
    const double a = centre(rng);
    const double c = centre(rng);
    boxes.push_back({a, a + width(0), c, c + width(1)});
  }
  return boxes;
}

// Points of a box: its corners and a few inside.
std::vector<std::array<double, 2>> pointsOf(const Box2& b, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::array<double, 2>> points = {{b.p1Lower, b.p2Lower},
                                               {b.p1Upper, b.p2Upper},
                                               {b.p1Lower, b.p2Upper},
                                               {b.p1Upper, b.p2Lower}};
  for (int i = 0; i < 3; ++i) {
    points.push_back({b.p1Lower + (b.p1Upper - b.p1Lower) * unit(rng),
                      b.p2Lower + (b.p2Upper - b.p2Lower) * unit(rng)});
  }
  for (auto& p : points) {  // the products may step past the upper bound
    p[0] = std::min(p[0], b.p1Upper);
    p[1] = std::min(p[1], b.p2Upper);
  }
  return points;
}

TEST(ModelEnclosure, OutwardEnclosesTheExactValues) {
  std::mt19937_64 rng(18);
  for (const char* text : kModels) {
    SCOPED_TRACE(text);
    const Program program = parsed(text);
    IntervalEvaluator<OutwardArithmetic> outward(program);
    MpfiEvaluator exact(program, kExact);
    DoubleEvaluator doubles(program);
    std::size_t checkedPoints = 0;
    std::size_t undefinedPoints = 0;
    int failures = 0;
    for (const Box2& b : randomBoxes(400, 21)) {
      const Interval p1(b.p1Lower, b.p1Upper);
      const Interval p2(b.p2Lower, b.p2Upper);
      outward.load(p1, p2);
      for (const char* time : kTimes) {
        const Decimal t = decimal(time);
        const Prediction y = outward.at(OutwardArithmetic::constant(t));
        const auto fail = [&](const std::string& what) {
          if (++failures <= 5) {
            ADD_FAILURE() << what << " at t = " << time << " on " << shown(b) << ": outward "
                          << shown(y.value) << (y.total ? " total" : " partial");
          }
        };
        // The whole box: MPFI's enclosure lies within the outward one.
        exact.load(b.p1Lower, b.p1Upper, b.p2Lower, b.p2Upper);
        const MpfiEnclosure e = exact.at(t);
        if (!e.empty && (y.value.empty() || !exact.enclosedBy(y.value.inf(), y.value.sup()))) {
          fail("MPFI's box enclosure [" + num(e.lower) + ", " + num(e.upper) + "] is not within");
        }
        if (y.total && !e.total) {
          fail("said defined everywhere, MPFI disagrees");
        }
        // Points of the box.
        for (const auto& [a, c] : pointsOf(b, rng)) {
          exact.load(a, a, c, c);
          const MpfiEnclosure v = exact.at(t);
          doubles.load(a, c);
          const double d = doubles.at(t.nearest);
          if (v.empty || !v.total) {
            ++undefinedPoints;
            if (y.total) {
              fail("said defined everywhere, undefined at (" + num(a) + ", " + num(c) + ")");
            }
            continue;
          }
          ++checkedPoints;
          if (y.value.empty() || !exact.enclosedBy(y.value.inf(), y.value.sup())) {
            fail("misses the exact value at (" + num(a) + ", " + num(c) + ") in [" + num(v.lower) +
                 ", " + num(v.upper) + "]");
          }
          // The doubles: the same value up to their rounding.
          const double m = 0.5 * v.lower + 0.5 * v.upper;
          if (std::isfinite(m) && !(std::fabs(d - m) <= 1e-8 * (1 + std::fabs(m)))) {
            fail("the double evaluator gives " + num(d) + " against " + num(m));
          }
        }
      }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checkedPoints, 1000u);
    if (std::string(text).find("sqrt(p1") != std::string::npos) {
      EXPECT_GT(undefinedPoints, 100u);  // the undefined region was visited
    }
  }
}

// MPFI at a low precision holds MPFI at 200 bits on every box: never a
// bound inside the exact one, never defined where the exact one is not.
TEST(ModelEnclosure, MpfiAtLowPrecisionsHoldsMpfiAt200Bits) {
  for (const char* text : kModels) {
    SCOPED_TRACE(text);
    const Program program = parsed(text);
    MpfiEvaluator exact(program, kExact);
    int failures = 0;
    for (const int bits : {8, 11, 24}) {
      MpfiEvaluator low(program, bits);
      for (const Box2& b : randomBoxes(400, 23)) {
        exact.load(b.p1Lower, b.p1Upper, b.p2Lower, b.p2Upper);
        low.load(b.p1Lower, b.p1Upper, b.p2Lower, b.p2Upper);
        for (const char* time : kTimes) {
          const Decimal t = decimal(time);
          const MpfiEnclosure y = exact.at(t);
          const MpfiEnclosure l = low.at(t);
          const bool holds = (y.empty || (!l.empty && l.lower <= y.lower && y.upper <= l.upper)) &&
                             (!l.total || y.total);
          if (!holds && ++failures <= 5) {
            ADD_FAILURE() << bits << " bits at t = " << time << " on " << shown(b) << ": ["
                          << num(l.lower) << ", " << num(l.upper) << "]"
                          << (l.empty ? " empty" : "") << (l.total ? " total" : "") << " against ["
                          << num(y.lower) << ", " << num(y.upper) << "]"
                          << (y.empty ? " empty" : "") << (y.total ? " total" : "");
          }
        }
      }
    }
    EXPECT_EQ(failures, 0);
  }
}

// Where the model is defined on a box, as each interval evaluator and MPFI
// find it: nowhere (the double evaluator gives not a number there), on part
// of it, or everywhere; at 0 itself log is undefined, sqrt defined.
TEST(ModelEnclosure, Definedness) {
  struct Case {
    const char* model;
    Box2 box;
    bool empty;  // defined nowhere on the box
    bool total;  // defined everywhere on it
  };
  const Case cases[] = {
      {"sqrt(p1 - t)", {-3, -2, 0, 1}, true, false},
      {"log(p2 - t)", {0, 1, 0.5, 1}, true, false},
      {"p1 / (p2 - 1)", {2, 3, 1, 1}, true, false},
      {"(p2 - 1)^-2", {0, 1, 1, 1}, true, false},
      {"log(sqrt(p2 - 5))", {0, 1, 5, 5}, true, false},
      {"log(p1)", {-1, 0, 1, 1}, true, false},
      {"sqrt(p1) + sqrt(p1 - 8)", {-1, 4, 1, 1}, true, false},
      {"sqrt(p1)", {-1, 4, 1, 1}, false, false},
      {"sqrt(p1)", {-1, 0, 1, 1}, false, false},
      {"log(p1)", {0, 1, 1, 1}, false, false},
      {"exp(log(p1))", {0, 2, 1, 1}, false, false},
      {"1 + sqrt(p1)", {-1, 4, 1, 1}, false, false},
      {"sqrt(p1) * p2", {-1, 4, 1, 2}, false, false},
      {"-sqrt(p1)", {-1, 4, 1, 1}, false, false},
      {"p1 / p2", {1, 2, 0, 3}, false, false},
      {"p1^-2", {-1, 2, 1, 1}, false, false},
      {"sqrt(p1)", {0, 4, 1, 1}, false, true},
      {"sqrt(p1 - t)", {1, 2, 1, 1}, false, true},
      {"log(p1)", {1, 2, 1, 1}, false, true},
      {"p1^-2", {1, 2, 1, 1}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " on " + shown(c.box));
    const Program program = parsed(c.model);
    const Decimal t = decimal("1");
    const Interval p1(c.box.p1Lower, c.box.p1Upper);
    const Interval p2(c.box.p2Lower, c.box.p2Upper);
    IntervalEvaluator<OutwardArithmetic> outward(program);
    outward.load(p1, p2);
    const Prediction o = outward.at(OutwardArithmetic::constant(t));
    EXPECT_EQ(o.value.empty(), c.empty) << "outward";
    EXPECT_EQ(o.total, c.total) << "outward";
    IntervalEvaluator<NearestArithmetic> nearest(program);
    nearest.load(p1, p2);
    const Prediction n = nearest.at(NearestArithmetic::constant(t));
    EXPECT_EQ(n.value.empty(), c.empty) << "nearest";
    EXPECT_EQ(n.total, c.total) << "nearest";
    MpfiEvaluator exact(program, kExact);
    exact.load(c.box.p1Lower, c.box.p1Upper, c.box.p2Lower, c.box.p2Upper);
    const MpfiEnclosure e = exact.at(t);
    EXPECT_EQ(e.empty, c.empty) << "MPFI";
    EXPECT_EQ(e.total, c.total) << "MPFI";
    if (c.empty) {
      DoubleEvaluator doubles(program);
      doubles.load(c.box.p1Lower, c.box.p2Lower);
      EXPECT_TRUE(std::isnan(doubles.at(1))) << doubles.at(1);
    }
  }
}

// A measurement holds only where the model is defined: on a box where it is
// defined on part only, a prediction inside the measurement does not make
// the box feasible, in either arithmetic or in MPFI. One measurement,
// [-1, 3] at t = 1.
TEST(ModelEnclosure, PartlyDefinedBoxesAreNotProvedFeasible) {
  struct Case {
    const char* model;
    Box2 box;
    long long q;
    Counting rule;
    TriBool expected;
  };
  const Case cases[] = {
      {"sqrt(p1)", {0, 4, 0, 1}, 0, Counting::Exactly, TriTrue},
      {"sqrt(p1)", {-1, 4, 0, 1}, 0, Counting::Exactly, TriMaybe},
      {"sqrt(p1)", {-1, 4, 0, 1}, 0, Counting::AtMost, TriMaybe},
      {"sqrt(p1)", {-1, 4, 0, 1}, 1, Counting::Exactly, TriMaybe},
      {"sqrt(p1)", {-1, 4, 0, 1}, 1, Counting::AtMost, TriTrue},
      {"sqrt(p1)", {-2, -1, 0, 1}, 0, Counting::AtMost, TriFalse},
      {"sqrt(p1)", {-2, -1, 0, 1}, 1, Counting::Exactly, TriTrue},
      {"exp(log(p1))", {1, 2, 0, 1}, 0, Counting::Exactly, TriTrue},
      {"exp(log(p1))", {0, 2, 0, 1}, 0, Counting::Exactly, TriMaybe},
      {"1 + sqrt(p1 - 1)", {0, 1, 0, 1}, 0, Counting::AtMost, TriMaybe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " on " + shown(c.box) + ", q " + std::to_string(c.q) +
                 (c.rule == Counting::AtMost ? " at most" : " exactly"));
    Problem problem{parsed(c.model), {}, {-5, 5, -5, 5}, {}};
    Measurement m;
    ASSERT_TRUE(makeMeasurement("1", "-1", "3", m));
    problem.measurements.push_back(m);
    const Interval p1(c.box.p1Lower, c.box.p1Upper);
    const Interval p2(c.box.p2Lower, c.box.p2Upper);
    ModelTest<OutwardArithmetic> outward(problem, c.q, c.rule);
    EXPECT_EQ(outward(p1, p2), c.expected) << "outward";
    ModelTest<NearestArithmetic> nearest(problem, c.q, c.rule);
    EXPECT_EQ(nearest(p1, p2), c.expected) << "nearest";
    for (const int bits : {53, kExact}) {
      MpfiModelTest exact(problem, c.q, c.rule, bits);
      EXPECT_EQ(exact(c.box.p1Lower, c.box.p1Upper, c.box.p2Lower, c.box.p2Upper), c.expected)
          << "MPFI at " << bits << " bits";
    }
  }
}

// The block path of the double evaluator gives each sample's double.
TEST(ModelEnclosure, CurvesAreTheSamples) {
  std::vector<double> t;
  for (int l = 0; l < 1000; ++l) {
    t.push_back(-10 + l * 0.02);
  }
  for (const char* text : kModels) {
    SCOPED_TRACE(text);
    const Program program = parsed(text);
    DoubleEvaluator doubles(program);
    for (const auto& [p1, p2] : {std::array<double, 2>{1.3, 0.7}, {-0.5, 2}, {3, -1}}) {
      doubles.load(p1, p2);
      std::vector<double> y(t.size());
      doubles.curve(t.data(), y.data(), t.size());
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double want = doubles.at(t[i]);
        ASSERT_TRUE(std::memcmp(&want, &y[i], sizeof want) == 0 ||
                    (std::isnan(want) && std::isnan(y[i])))
            << "t " << t[i] << ": " << y[i] << " against " << want;
      }
    }
  }
}

// Even powers of an interval holding 0 are never below 0, in either
// arithmetic; under outward rounding not even negative ones.
TEST(ModelEnclosure, PowersOfIntervalsHoldingZero) {
  struct Case {
    const char* model;
    double lower;  // of p1 on [-1, 2], outward
    double upper;
    bool total;
  };
  const Case cases[] = {
      {"p1^2", 0, 4, true},
      {"sqr(p1)", 0, 4, true},
      {"p1^4", 0, 16, true},
      {"p1^3", -1, 8, true},
      {"p1^0", 1, 1, true},
      {"p1^-2", 0.25, INFINITY, false},
      {"p1^-1", -INFINITY, INFINITY, false},
  };
  const Interval p1(-1.0, 2.0);
  const Interval p2(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const Program program = parsed(c.model);
    IntervalEvaluator<OutwardArithmetic> outward(program);
    outward.load(p1, p2);
    const Prediction y = outward.at(Interval(0.0));
    // The exact bounds, within a few steps outward; 0 and the unbounded
    // ones exactly.
    const auto near = [](double got, double exact, double direction) {
      if (exact == 0 || std::isinf(exact)) {
        return got == exact;
      }
      return (got - exact) * direction >= 0 && std::fabs(got - exact) <= 1e-14 * std::fabs(exact);
    };
    EXPECT_TRUE(near(y.value.inf(), c.lower, -1)) << shown(y.value);
    EXPECT_TRUE(near(y.value.sup(), c.upper, 1)) << shown(y.value);
    EXPECT_EQ(y.total, c.total);
    if (c.lower == 0) {
      IntervalEvaluator<NearestArithmetic> nearest(program);
      nearest.load(p1, p2);
      EXPECT_EQ(nearest.at(Interval(0.0)).value.inf(), 0.0);
    }
  }
}

// Predictions of a model at the times, with bounds around its value at a
// reference point, so that the verdicts of random boxes are mixed.
Problem problemAround(const char* model, double p1, double p2) {
  Problem p{parsed(model), {}, {-5, 5, -5, 5}, {}};
  DoubleEvaluator doubles(p.model);
  doubles.load(p1, p2);
  int k = 0;
  for (const char* time : kTimes) {
    const double y = doubles.at(std::strtod(time, nullptr));
    const double half = 0.05 + 0.3 * (k++ % 3);
    char lower[40];
    char upper[40];
    std::snprintf(lower, sizeof lower, "%.3g", std::isfinite(y) ? y - half : -1.0);
    std::snprintf(upper, sizeof upper, "%.3g", std::isfinite(y) ? y + half : 1.0);
    Measurement m;
    EXPECT_TRUE(makeMeasurement(time, lower, upper, m));
    p.measurements.push_back(m);
  }
  return p;
}

// A feasible box fits at each of its points, an infeasible one at none, as
// MPFI at 200 bits finds the points (a point it cannot tell is skipped).
TEST(ModelEnclosure, OutwardVerdictsHoldAtThePoints) {
  std::mt19937_64 rng(20);
  for (const char* text : kModels) {
    SCOPED_TRACE(text);
    const Problem problem = problemAround(text, 1.3, 0.7);
    MpfiEvaluator exact(problem.model, kExact);
    std::size_t decided = 0;
    for (const Counting rule : {Counting::Exactly, Counting::AtMost}) {
      for (long long q = 0; q <= 2; ++q) {
        ModelTest<OutwardArithmetic> test(problem, q, rule);
        const long long required = static_cast<long long>(problem.measurements.size()) - q;
        for (Box2 b : randomBoxes(300, 7)) {
          // Boxes near the reference point, where the verdicts vary.
          b = {1.3 + b.p1Lower / 10, 1.3 + b.p1Upper / 10, 0.7 + b.p2Lower / 10,
               0.7 + b.p2Upper / 10};
          const TriBool v = test(Interval(b.p1Lower, b.p1Upper), Interval(b.p2Lower, b.p2Upper));
          if (v == TriMaybe) {
            continue;
          }
          ++decided;
          for (const auto& [a, c] : pointsOf(b, rng)) {
            exact.load(a, a, c, c);
            long long fits = 0;
            long long unsure = 0;
            for (const Measurement& m : problem.measurements) {
              const MpfiEnclosure y = exact.at(m.t);
              const TriBool in = exact.inside(m.lower, m.upper);
              fits += in == TriTrue && y.total ? 1 : 0;
              unsure += in == TriMaybe ? 1 : 0;
            }
            if (unsure > 0) {
              continue;
            }
            const bool pointFits = rule == Counting::AtMost ? fits >= required : fits == required;
            EXPECT_EQ(pointFits, v == TriTrue) << "q " << q << " on " << shown(b) << " at (" << a
                                               << ", " << c << "): " << fits << " measurements fit";
          }
        }
      }
    }
    EXPECT_GT(decided, 50u);
  }
}

// The exponential example paved under outward rounding at q = 0, 1, 2 (at
// most): MPFI in doubles' precision confirms every verdict.
TEST(ModelEnclosure, ExponentialExampleIsConfirmed) {
  const char* const rows =
      "t,lower,upper\n1,4.5,7.5\n2,0.67,4.6\n3,-1,2.8\n4,-1.7,1.7\n5,-1.9,0.93\n"
      "6,-1.8,0.5\n7,-1.6,0.24\n8,-1.4,0.09\n9,-1.2,0.0089\n10,-1,-0.031\n";
  Result<std::vector<Measurement>> m = parseMeasurements(rows);
  ASSERT_TRUE(m.ok()) << m.error().message;
  const Problem problem{
      parsed("20*exp(-p1*t) - 8*exp(-p2*t)"), std::move(m).value(), {0, 1, 0, 1}, {}};
  for (long long q = 0; q <= 2; ++q) {
    SCOPED_TRACE("q " + std::to_string(q));
    ModelTest<OutwardArithmetic> test(problem, q, Counting::AtMost);
    MpfiModelTest check(problem, q, Counting::AtMost, 53);
    std::size_t feasible = 0;
    std::size_t infeasible = 0;
    std::size_t unconfirmed = 0;
    std::vector<Box2> stack = {{0, 1, 0, 1}};
    while (!stack.empty()) {
      const Box2 b = stack.back();
      stack.pop_back();
      if (std::max(b.p1Upper - b.p1Lower, b.p2Upper - b.p2Lower) < 0.005) {
        continue;
      }
      const TriBool v = test(Interval(b.p1Lower, b.p1Upper), Interval(b.p2Lower, b.p2Upper));
      if (v == TriMaybe) {
        if (b.p1Upper - b.p1Lower >= b.p2Upper - b.p2Lower) {
          const double mid = 0.5 * (b.p1Lower + b.p1Upper);
          stack.push_back({b.p1Lower, mid, b.p2Lower, b.p2Upper});
          stack.push_back({mid, b.p1Upper, b.p2Lower, b.p2Upper});
        } else {
          const double mid = 0.5 * (b.p2Lower + b.p2Upper);
          stack.push_back({b.p1Lower, b.p1Upper, b.p2Lower, mid});
          stack.push_back({b.p1Lower, b.p1Upper, mid, b.p2Upper});
        }
        continue;
      }
      ++(v == TriTrue ? feasible : infeasible);
      if (check(b.p1Lower, b.p1Upper, b.p2Lower, b.p2Upper) != v) {
        ++unconfirmed;
      }
    }
    EXPECT_GT(feasible, 0u);
    EXPECT_GT(infeasible, 0u);
    EXPECT_EQ(unconfirmed, 0u);
  }
}

}  // namespace
