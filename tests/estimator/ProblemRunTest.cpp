#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "model/Problem.h"
#include "plot/Repere.h"
#include "support/Trace.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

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
  const auto problem = std::make_shared<const Problem>(builtInProblem());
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
    BoxBounds frame;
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
    const DataWorld world = dataWorldOf(problem.get());
    EXPECT_DOUBLE_EQ(world.frame.p1Inf, c.frame.p1Inf);
    EXPECT_DOUBLE_EQ(world.frame.p1Sup, c.frame.p1Sup);
    EXPECT_DOUBLE_EQ(world.frame.p2Inf, c.frame.p2Inf);
    EXPECT_DOUBLE_EQ(world.frame.p2Sup, c.frame.p2Sup);
    EXPECT_EQ(world.first, world.frame.p1Inf);
    EXPECT_DOUBLE_EQ(world.first + 10000 * world.step, world.frame.p1Sup);
  }
  // The built-in measurements keep the built-in world.
  const DataWorld builtIn = dataWorldOf(std::make_shared<const Problem>(builtInProblem()).get());
  EXPECT_EQ(builtIn.frame, kDataFrame);
  EXPECT_EQ(builtIn.step, 0.001);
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
  const DataWorld world = dataWorldOf(problem.get());
  std::size_t defined = 0;
  for (int l = 0; l < 10001; ++l) {
    defined += world.first + l * world.step >= 2 ? 1 : 0;
  }
  ASSERT_GT(defined, 0U);
  ASSERT_LT(defined, 10001U);
  EXPECT_EQ(canvas.ellipses, feasible * defined);
  EXPECT_EQ(gFrame.xRange.inf(), world.frame.p1Inf);
  EXPECT_EQ(gFrame.yRange.sup(), world.frame.p2Sup);
}

}  // namespace
