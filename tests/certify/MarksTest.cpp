// The marks of unconfirmed verdicts cover exactly what the run drew for
// them, through the same frame, and nothing else.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certify/Marks.h"
#include "estimator/DataWorld.h"
#include "estimator/EstimatorSupport.h"
#include "support/Trace.h"

namespace {

struct MarkedRun {
  RunRecord record;
  std::vector<std::string> lines;  // the run's trace
};

MarkedRun traceRun(trace::TracedSurface& traced, View view, int q, double resolution) {
  MarkedRun run;
  RunRequest request = requestFor(view, q);
  request.resolution = resolution;
  runView(traced.surface(), request, RunOutputs(&run.record));
  run.lines = traced.takeLines();
  return run;
}

std::size_t firstOf(const RunRecord& record, BoxClass cls) {
  std::size_t i = 0;
  while (record.boxes.at(i).cls != cls) {
    ++i;
  }
  return i;
}

TEST(MarksTest, ParameterViewPaintsOverEachUnconfirmedBoxInPaintOrder) {
  trace::TracedSurface traced(680, 441);
  const MarkedRun run = traceRun(traced, View::Parameters, 2, kResolution);
  const std::vector<trace::Paint> painted = trace::paints(run.lines);
  // The prior whitened first, then one Rectangle per settled box.
  ASSERT_EQ(painted.size(), run.record.boxes.size() + 1);

  Certification c = certify(run.record);
  EXPECT_EQ(drawUnconfirmed(View::Parameters, traced.surface(), est::prior(), run.record, c), 0u);
  EXPECT_EQ(traced.take(), "") << "a run whose verdicts are all confirmed draws nothing more";

  const std::size_t infeasible = firstOf(run.record, BoxClass::Infeasible);
  const std::size_t feasible = firstOf(run.record, BoxClass::Feasible);
  c.boxes[infeasible] = Check::Contradicted;
  c.boxes[feasible] = Check::Undecided;
  c.boxes[firstOf(run.record, BoxClass::Boundary)] = Check::Undecided;  // never tested: no mark
  EXPECT_EQ(drawUnconfirmed(View::Parameters, traced.surface(), est::prior(), run.record, c), 2u);
  const std::vector<trace::Paint> marks = trace::paints(traced.takeLines());
  ASSERT_EQ(marks.size(), 2u);
  const std::size_t order[] = {std::min(feasible, infeasible), std::max(feasible, infeasible)};
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE("box " + std::to_string(order[k]));
    EXPECT_EQ(marks[k].brush, clFuchsia);
    EXPECT_EQ(marks[k].pen, clFuchsia);
    EXPECT_EQ(marks[k].corners, painted[order[k] + 1].corners);
  }
}

// A curve is drawn per test that answered TriTrue: the mark of an
// unconfirmed one is the same dots in the mark's colour. Infeasible verdicts
// drew no curve and mark none.
TEST(MarksTest, DataViewDrawsTheCurveOfEachUnconfirmedFeasibleTestAgain) {
  trace::TracedSurface traced(680, 441);
  const MarkedRun run = traceRun(traced, View::Data, 2, 0.1);
  std::vector<std::string> dots;
  for (const std::string& line : run.lines) {
    if (trace::kind(line) == "Ellipse") {
      dots.push_back(line);
    }
  }
  Certification c = certify(run.record);
  std::vector<std::size_t> feasibleTests;
  for (std::size_t i = 0; i < run.record.decisions.size(); ++i) {
    if (run.record.decisions[i].verdict == TriTrue) {
      feasibleTests.push_back(i);
    }
  }
  ASSERT_GE(feasibleTests.size(), 2u);
  // The second, so that the mark is not simply the first curve drawn.
  const std::size_t curve = 1;
  const std::size_t feasible = feasibleTests[curve];
  ASSERT_EQ(dots.size(), feasibleTests.size() * kCurveSamples);
  c.decisions[feasible] = Check::Undecided;
  std::size_t infeasible = 0;
  while (run.record.decisions.at(infeasible).verdict != TriFalse) {
    ++infeasible;
  }
  c.decisions[infeasible] = Check::Contradicted;

  EXPECT_EQ(drawUnconfirmed(View::Data, traced.surface(), est::prior(), run.record, c), 1u);
  const std::vector<std::string> marks = traced.takeLines();
  ASSERT_EQ(marks.size(), 1 + 2 * static_cast<std::size_t>(kCurveSamples));
  EXPECT_EQ(marks[0], "Brush.Color " + trace::colorText(clFuchsia));
  for (int l = 0; l < kCurveSamples; ++l) {
    ASSERT_EQ(marks[1 + 2 * l], "Pen.Color " + trace::colorText(clFuchsia));
    ASSERT_EQ(marks[2 + 2 * l], dots[curve * kCurveSamples + l]) << "sample " << l;
  }
}

}  // namespace
