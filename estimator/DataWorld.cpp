#include "estimator/DataWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "estimator/Curve.h"
#include "model/Problem.h"

bool hasBuiltInMeasurements(const Problem& problem) {
  static const Problem builtIn = builtInProblem();
  const auto same = [](const Measurement& a, const Measurement& b) {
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

ProblemCurves::ProblemCurves(const Program& model, const DataWorld& world)
    : evaluator_(model), times_(kCurveSamples), values_(kCurveSamples) {
  for (int l = 0; l < kCurveSamples; ++l) {
    times_[l] = world.first + l * world.step;
  }
}

void ProblemCurves::draw(const PlotFrame& frame, double c1, double c2, TColor color) {
  evaluator_.load(c1, c2);
  evaluator_.curve(times_.data(), values_.data(), times_.size());
  for (std::size_t l = 0; l < times_.size(); ++l) {
    if (std::isfinite(values_[l])) {
      frame.drawPoint(times_[l], values_[l], color, 1);
    }
  }
}
