#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "model/Problem.h"
#include "platform/NumberText.h"
#include "plot/Repere.h"
#include "support/Trace.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

// Goes from text to problem in two steps: parseModel yields the program, and makeProblem joins it
// with the measurements and the prior. The shared const pointer is the form that
// RunRequest::problem holds.
std::shared_ptr<const Problem> problemOf(std::string_view model,
                                         const std::vector<Measurement>& measurements,
                                         const Prior& prior) {
  Result<Program> program = parseModel(model);
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error().message);
  Result<Problem> problem = makeProblem(std::move(program).value(), measurements, prior);
  EXPECT_TRUE(problem.ok()) << (problem.ok() ? "" : problem.error().message);
  return std::make_shared<const Problem>(std::move(problem).value());
}

struct Traced {
  std::string trace;
  RunRecord record;
};

// Each call has a surface of its own, so the trace holds the calls of this run alone; the record
// is filled through the pointer while runView runs.
Traced tracedRun(const RunRequest& request) {
  trace::TracedSurface traced(kWidth, kHeight);
  Traced run;
  runView(traced.surface(), request, RunOutputs(&run.record));
  run.trace = traced.take();
  return run;
}

// The built-in problem written as a model and run through its program to
// nearest draws the built-in run's calls and records its boxes; the record
// shows that the program decided them.
TEST(ProblemRunTest, BuiltInModelThroughTheProgramDrawsTheBuiltInRun) {
  // The built-in problem's parts as a problem of one's own: its program
  // decides, not the built-in test.
  Problem own = builtInProblem();
  own.builtIn = false;
  const auto problem = std::make_shared<const Problem>(std::move(own));
  struct Case {
    View view;
    int q;
    Rule rule;
    double resolution;
  };
  const Case cases[] = {
      {View::Parameters, 0, Rule::Exactly, kResolution},
      {View::Parameters, 2, Rule::Exactly, kResolution},
      {View::Parameters, 4, Rule::Exactly, kResolution},
      {View::Parameters, 2, Rule::AtMost, kResolution},
      {View::Data, 0, Rule::Exactly, kResolution},
      {View::Data, 1, Rule::Exactly, 0.05},
      {View::Data, 2, Rule::AtMost, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.view == View::Data ? "data" : "parameters") +
                 " q = " + std::to_string(c.q));
    RunRequest builtIn = requestFor(c.view, c.q);
    builtIn.rule = c.rule;
    builtIn.resolution = c.resolution;
    RunRequest viaProgram = builtIn;
    viaProgram.problem = problem;
    const Traced expected = tracedRun(builtIn);
    const Traced actual = tracedRun(viaProgram);
    EXPECT_EQ(actual.trace, expected.trace);
    EXPECT_EQ(actual.record.tests, expected.record.tests);
    EXPECT_EQ(actual.record.boxes.size(), expected.record.boxes.size());
    EXPECT_EQ(actual.record.decisions.size(), expected.record.decisions.size());
    EXPECT_GT(actual.record.tests, 0U);
    EXPECT_EQ(actual.record.programEvaluations, actual.record.tests);
    EXPECT_EQ(expected.record.programEvaluations, 0U);
    EXPECT_EQ(actual.record.problem, problem);
    EXPECT_TRUE(expected.record.problem->builtIn);
  }
}

Measurement measurement(const char* t, const char* lower, const char* upper) {
  Measurement m;
  EXPECT_TRUE(makeMeasurement(t, lower, upper, m));
  return m;
}

TEST(ProblemRunTest, DataWorldFramesTheMeasurementsAndHoldsZero) {
  struct Case {
    std::vector<Measurement> measurements;
    WorldRect frame;
  };
  const Case cases[] = {
      // t over [1, 3], y over [0, 5] (0 added): a tenth of each width more.
      {{measurement("1", "2", "3"), measurement("3", "4", "5")}, {0.8, 3.2, -0.5, 5.5}},
      // y below 0 only: [-10, 0].
      {{measurement("-2", "-10", "-4"), measurement("8", "-6", "-5")}, {-3, 9, -11, 1}},
      // one time: an extent of 0 counts as 1.
      {{measurement("5", "1", "1")}, {4.9, 5.1, -0.1, 1.1}},
  };
  for (const Case& c : cases) {
    const auto problem = problemOf("p1 + p2*t", c.measurements, {0, 1, 0, 1});
    const DataWorld world = dataWorldOf(*problem);
    EXPECT_DOUBLE_EQ(world.frame.xMin, c.frame.xMin);
    EXPECT_DOUBLE_EQ(world.frame.xMax, c.frame.xMax);
    EXPECT_DOUBLE_EQ(world.frame.yMin, c.frame.yMin);
    EXPECT_DOUBLE_EQ(world.frame.yMax, c.frame.yMax);
    EXPECT_EQ(world.first, world.frame.xMin);
    EXPECT_DOUBLE_EQ(world.first + 10000 * world.step, world.frame.xMax);
  }
  // The built-in measurements keep the built-in world.
  const DataWorld builtIn = dataWorldOf(builtInProblem());
  EXPECT_EQ(builtIn.frame, kDataFrame);
  EXPECT_EQ(builtIn.step, 0.001);
}

// The widest measurements accepted are framed: both bars drawn inside the
// picture, the first from near the top to near the bottom around the t
// axis, the second up from it (beyond, the axis read -inf and nothing drew).
TEST(ProblemRunTest, DataViewFramesTheWidestMeasurements) {
  const std::string most = numberText(kMaxMeasurementMagnitude);
  const std::string least = "-" + most;
  const auto problem = problemOf("p1 + 0*p2",
                                 {measurement(least.c_str(), least.c_str(), most.c_str()),
                                  measurement(most.c_str(), "0", most.c_str())},
                                 {0, 1, 0, 1});
  RunRequest request = requestFor(View::Data, 0);
  request.prior = {0, 1, 0, 1};
  request.resolution = 1;
  request.problem = problem;
  const Traced run = tracedRun(request);
  std::istringstream lines(run.trace);
  std::vector<std::array<int, 4>> rectangles;
  int axisRow = -1;
  for (std::string line; std::getline(lines, line);) {
    std::array<int, 4> r{};
    if (std::sscanf(line.c_str(), "Rectangle %d %d %d %d", &r[0], &r[1], &r[2], &r[3]) == 4) {
      rectangles.push_back(r);
    }
    if (axisRow < 0 && std::sscanf(line.c_str(), "MoveTo 0 %d", &axisRow) != 1) {
      axisRow = -1;
    }
  }
  // The whitening, then the two bars under the curves and again over them.
  ASSERT_EQ(rectangles.size(), 5U) << run.trace;
  EXPECT_EQ(rectangles[3], rectangles[1]);
  EXPECT_EQ(rectangles[4], rectangles[2]);
  for (std::size_t k = 1; k < 3; ++k) {
    const auto& [x1, y1, x2, y2] = rectangles[k];
    SCOPED_TRACE("bar " + std::to_string(k));
    EXPECT_TRUE(x1 > 0 && x1 < x2 && x2 < kWidth) << x1 << " " << x2;
    EXPECT_TRUE(y2 > 0 && y2 < kHeight / 10) << y2;
  }
  EXPECT_GT(rectangles[1][1], kHeight * 9 / 10);
  EXPECT_NEAR(rectangles[2][1], axisRow, 1);
  EXPECT_NEAR((rectangles[1][1] + rectangles[1][3]) / 2, axisRow, 1);
}

// A problem's measurement bars in the data view are all one width, however
// their times fall on the pixels: 12 times 0.1 apart over a frame whose
// eps is a fraction of a pixel (the y extent is narrow).
TEST(ProblemRunTest, DataViewDrawsTheBarsAtOneWidth) {
  std::vector<Measurement> rows;
  for (int k = 0; k < 12; ++k) {
    const std::string t = std::to_string(k) + ".1";
    rows.push_back(measurement(t.c_str(), "0.5", "0.6"));
  }
  RunRequest request = requestFor(View::Data, 0, {0, 1, 0, 1});
  request.problem = problemOf("p1", rows, {0, 1, 0, 1});
  const Traced run = tracedRun(request);
  const TColor bar = paintOf(Paint::Measurements).brush;
  std::size_t bars = 0;
  for (const trace::Paint& p : trace::paints(trace::splitLines(run.trace))) {
    if (p.brush == bar && p.pen == bar) {
      ++bars;
      EXPECT_EQ(p.corners.at(2) - p.corners.at(0), PlotFrame::kBarWidth)
          << "bar " << bars << " from column " << p.corners.at(0);
    }
  }
  // Drawn before the curves and again over them.
  EXPECT_EQ(bars, 2 * rows.size());
}

// A model undefined on part of the sampled times draws only the samples
// where it is defined: sqrt(t - 2) over t in [0.8, 3.2] has no value below 2.
TEST(ProblemRunTest, DataViewSkipsSamplesThatAreNotFinite) {
  const auto problem =
      problemOf("p1 + 0*p2 + sqrt(t - 2)",
                {measurement("1", "-1", "2"), measurement("3", "0", "5")}, {0, 1, 0, 1});
  RunRequest request = requestFor(View::Data, 1);
  request.rule = Rule::AtMost;
  request.prior = {0, 1, 0, 1};
  request.resolution = 0.5;
  request.problem = problem;
  request.rounding = Rounding::Outward;
  est::CountingCanvas canvas;
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRecord record;
  runView(surface, request, RunOutputs(&record));
  std::size_t feasible = 0;
  for (const Decision& d : record.decisions) {
    feasible += d.verdict == TriTrue ? 1 : 0;
  }
  ASSERT_GT(feasible, 0U);
  const DataWorld world = dataWorldOf(*problem);
  std::size_t defined = 0;
  for (int l = 0; l < 10001; ++l) {
    defined += world.first + l * world.step >= 2 ? 1 : 0;
  }
  ASSERT_GT(defined, 0U);
  ASSERT_LT(defined, 10001U);
  EXPECT_EQ(canvas.ellipses, feasible * defined);
  EXPECT_EQ(gFrame.xRange.inf(), world.frame.xMin);
  EXPECT_EQ(gFrame.yRange.sup(), world.frame.yMax);
}

// Far from 0 a side one double wide is still wider than the resolution, and
// its midpoint rounds to an end (near the largest double it overflows): the
// paving leaves such a side whole and bisects the other, and a box with no
// side that can be split is boundary without a test, as a box below the
// resolution is. The band 0.5 <= p2 <= 0.6 is still found where p2 can be
// split.
TEST(ProblemRunTest, SidesTheDoublesCannotSplitAreLeftWhole) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const double belowMax = std::nextafter(kMax, 0.0);
  struct Case {
    const char* name;
    Prior prior;
    bool band;  // p2 can be split: the band's feasible boxes fill most of it
  };
  const Case cases[] = {
      {"at 1e12", {1e12, 1e12 + 1, 0, 1}, true},
      {"at 1e15", {1e15, 1e15 + 1, 0, 1}, true},
      {"p1 at the largest double", {belowMax, kMax, 0, 1}, true},
      {"p1 at the lowest double", {-kMax, -belowMax, 0, 1}, true},
      {"both at the largest double", {belowMax, kMax, belowMax, kMax}, false},
  };
  // Whether the doubles split a side of b at least the resolution wide.
  const auto splittable = [](const BoxBounds& b) {
    const box x = boxOf(b);
    for (int i = 1; i <= 2; ++i) {
      const Interval& side = x.item(i);
      const double m = side.mid();
      if (side.width() >= kMinResolution && side.inf() < m && m < side.sup()) {
        return true;
      }
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto problem = problemOf("p2", {measurement("1", "0.5", "0.6")}, c.prior);
    RunRequest request = requestFor(
        View::Parameters, 0, {c.prior.p1Lower, c.prior.p1Upper, c.prior.p2Lower, c.prior.p2Upper});
    request.resolution = kMinResolution;
    request.rounding = Rounding::Outward;
    request.problem = problem;
    std::size_t tested = 0;
    RunOutputs outputs(nullptr);
    RunRecord record;
    outputs.record = &record;
    outputs.testing = [&](std::uint64_t, const box& x, int) {
      EXPECT_TRUE(splittable(boundsOf(x))) << "tested a box the doubles cannot split";
      ++tested;
    };
    est::CountingCanvas canvas;
    OffscreenSurface surface(canvas, kWidth, kHeight);
    runView(surface, request, outputs);
    EXPECT_EQ(tested, record.tests);

    std::size_t unsplit = 0;
    double feasible = 0;
    for (const SettledBox& s : record.boxes) {
      const BoxBounds& b = s.bounds;
      const bool wide = std::max(b.p1Sup - b.p1Inf, b.p2Sup - b.p2Inf) >= kMinResolution;
      if (s.cls == BoxClass::Boundary && wide) {
        EXPECT_FALSE(splittable(b)) << "a boundary box the doubles can split";
        ++unsplit;
      }
      if (s.cls == BoxClass::Feasible) {
        EXPECT_GE(b.p2Inf, 0.5);
        EXPECT_LE(b.p2Sup, 0.6);
        // As a share of the prior's p1 side, whose width may be 2e292.
        feasible += (b.p1Sup - b.p1Inf) / (c.prior.p1Upper - c.prior.p1Lower) * (b.p2Sup - b.p2Inf);
      }
    }
    EXPECT_GT(unsplit, 0U);
    if (c.band) {
      EXPECT_GT(feasible, 0.09);
    } else {
      // Neither side of the prior can be split: nothing to test.
      EXPECT_EQ(record.tests, 0U);
      EXPECT_EQ(record.boxes.size(), 1U);
    }
  }
}

}  // namespace
