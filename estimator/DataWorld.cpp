/*
 * Chooses the rectangle and sample times for drawing a problem's data view, and evaluates its
 * model's curves there. The built-in measurements get the default world; others get a frame
 * computed from their bounds, whose first and step fill the time table that values() reads.
 * Evaluators sit in slots claimed through an atomic flag, so concurrent calls do not share one.
 */
#include "estimator/DataWorld.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

#include "model/Problem.h"

bool hasBuiltInMeasurements(const Problem& problem) {
  const Problem& builtIn = *sharedBuiltInProblem();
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
  // A single measured time t = 3 becomes [2.9, 3.1], which leaves a width to divide into samples.
  const double width = e.upper > e.lower ? e.upper - e.lower : 1;
  return {e.lower - width / 10, e.upper + width / 10};
}

}  // namespace

DataWorld dataWorldOf(const Problem& problem) {
  if (hasBuiltInMeasurements(problem)) {
    return {};
  }
  const std::vector<Measurement>& m = problem.measurements;
  // Starting from the first measurement needs a list that is not empty.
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
  // 10001 samples span 10000 steps, so the last one lands on t.upper up to rounding: a width of 12
  // gives a step of 0.0012.
  world.step = (t.upper - t.lower) / (kCurveSamples - 1);
  // The built-in bars' share of its frame: 0.02 of the 9 units of t.
  world.eps = std::min(t.upper - t.lower, y.upper - y.lower) * (0.02 / 9);
  return world;
}

WorldRect viewWorld(const RunRequest& request) {
  if (request.view == View::Parameters) {
    const BoxBounds& p = request.prior;
    return {p.p1Inf, p.p1Sup, p.p2Inf, p.p2Sup};
  }
  return dataWorldOf(*request.problem).frame;
}

ProblemCurves::ProblemCurves(const Program& model, const DataWorld& world, int evaluators)
    : model_(&model),
      times_(kCurveSamples),
      slots_(std::make_unique<Slot[]>(static_cast<std::size_t>(std::max(1, evaluators)))),
      slotCount_(static_cast<std::size_t>(std::max(1, evaluators))) {
  for (int l = 0; l < kCurveSamples; ++l) {
    // Multiplied rather than summed, so rounding errors do not build up along the curve.
    times_[static_cast<std::size_t>(l)] = world.first + l * world.step;
  }
  for (std::size_t i = 0; i < slotCount_; ++i) {
    slots_[i].evaluator = std::make_unique<DoubleEvaluator>(model);
  }
}

void ProblemCurves::values(double c1, double c2, int first, int end, double* y) const noexcept {
  const auto n = static_cast<std::size_t>(end - first);
  const auto run = [&](DoubleEvaluator& evaluator) {
    evaluator.load(c1, c2);
    evaluator.curve(times_.data() + first, y, n);
  };
  for (std::size_t i = 0; i < slotCount_; ++i) {
    Slot& slot = slots_[i];
    // exchange returns the old flag: false means this thread has just claimed the slot. The
    // acquire pairs with the release below, so the evaluator's state left by the previous holder
    // is visible here.
    if (!slot.busy.exchange(true, std::memory_order_acquire)) {
      run(*slot.evaluator);
      slot.busy.store(false, std::memory_order_release);
      return;
    }
  }
  // More threads than evaluators: one for this call alone.
  try {
    // values() is noexcept: an exception leaving it would end the process, hence the catch around
    // this allocation.
    DoubleEvaluator evaluator(*model_);
    run(evaluator);
  } catch (...) {  // no memory for it: these samples are not drawn
    std::fill(y, y + n, std::numeric_limits<double>::quiet_NaN());
  }
}
