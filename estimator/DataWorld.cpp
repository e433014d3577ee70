/*
 * Picks the ranges of t and y in which a problem's data is drawn, and computes its model curves at
 * a fixed table of sample times. dataWorldOf derives both frame and sampling from the
 * measurements; the ProblemCurves constructor turns the sampling into the table. After that,
 * values only reads the table, so the pool of idle evaluators is the one state that concurrent
 * calls change, under the mutex.
 */
#include "estimator/DataWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "estimator/Curve.h"
#include "model/Problem.h"

bool hasBuiltInMeasurements(const Problem& problem) {
  static const Problem builtIn = builtInProblem();
  const auto same = [](const Measurement& a, const Measurement& b) {
    // Texts are compared, not doubles: 0.20 against 0.2 counts as different.
    return a.t.text == b.t.text && a.lower.text == b.lower.text && a.upper.text == b.upper.text;
  };
  return std::equal(problem.measurements.begin(), problem.measurements.end(),
                    builtIn.measurements.begin(), builtIn.measurements.end(), same);
}

namespace {

struct Extent {
  double lower;
  double upper;
};

// Widened by a tenth of its width on each side.
Extent widened(Extent e) {
  // A single value such as 3 gets width 1 and becomes [2.9, 3.1].
  const double width = e.upper > e.lower ? e.upper - e.lower : 1;
  return {e.lower - width / 10, e.upper + width / 10};
}

}  // namespace

DataWorld dataWorldOf(const Problem* problem) {
  if (problem == nullptr || hasBuiltInMeasurements(*problem)) {
    return {};
  }
  const std::vector<Measurement>& m = problem->measurements;
  Extent t{m.front().t.nearest, m.front().t.nearest};
  Extent y{0, 0};
  for (const Measurement& k : m) {
    t = {std::min(t.lower, k.t.nearest), std::max(t.upper, k.t.nearest)};
    y = {std::min(y.lower, k.lower.nearest), std::max(y.upper, k.upper.nearest)};
  }
  t = widened(t);
  y = widened(y);
  DataWorld world;
  world.frame = {t.lower, t.upper, y.lower, y.upper};
  world.first = t.lower;
  world.step = (t.upper - t.lower) / (kCurveSamples - 1);
  // The built-in bars' share of its frame: 0.02 of the 9 units of t.
  world.eps = std::min(t.upper - t.lower, y.upper - y.lower) * (0.02 / 9);
  return world;
}

ProblemCurves::ProblemCurves(const Program& model, const DataWorld& world, int evaluators)
    : model_(&model), times_(kCurveSamples) {
  for (int l = 0; l < kCurveSamples; ++l) {
    // Multiplying, rather than adding step repeatedly, keeps rounding errors from building up.
    times_[static_cast<std::size_t>(l)] = world.first + l * world.step;
  }
  for (int i = 0; i < evaluators; ++i) {
    idle_.push_back(std::make_unique<DoubleEvaluator>(model));
  }
}

void ProblemCurves::values(double c1, double c2, int first, int end, double* y) const noexcept {
  std::unique_ptr<DoubleEvaluator> evaluator;
  {
    // Held only while an evaluator is taken out, so threads compute their curves without waiting
    // for each other.
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      evaluator = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  try {
    if (!evaluator) {
      evaluator = std::make_unique<DoubleEvaluator>(*model_);
    }
  } catch (...) {  // no memory for one more: these samples are not drawn
    std::fill(y, y + (end - first), std::numeric_limits<double>::quiet_NaN());
    return;
  }
  evaluator->load(c1, c2);
  // With first 100 and end 150 this fills y[0] to y[49].
  evaluator->curve(times_.data() + first, y, static_cast<std::size_t>(end - first));
  const std::lock_guard lock(mutex_);
  try {
    idle_.push_back(std::move(evaluator));
  } catch (...) {  // NOLINT(bugprone-empty-catch): the evaluator is dropped
  }
}
