#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "estimator/Request.h"
#include "model/Evaluate.h"
#include "model/Program.h"
#include "plot/CurveFamily.h"
#include "plot/WorldRect.h"

struct Problem;

// Samples of a curve: t = 0, 0.001, ..., 10 in the built-in world.
inline constexpr int kCurveSamples = 10001;

// The data view's world: t over [-1, 8], y over [-2, 4].
inline constexpr WorldRect kDataFrame{-1, 8, -2, 4};

// Where the data view draws a problem: its frame (t first, then y) and the
// times of the curves' samples, first + l * step for l = 0..kCurveSamples-1.
struct DataWorld {
  WorldRect frame = kDataFrame;
  double first = 0;
  double step = 0.001;  // t = 0, 0.001, ..., 10
  double eps = 0.02;    // half the width of a measurement's bar
};

// Whether the problem's measurements are the built-in six, text for text.
[[nodiscard]] bool hasBuiltInMeasurements(const Problem& problem);

// The built-in world for the built-in measurements. Otherwise the bounding
// box of the measurements widened by a tenth of its width on
// every side (an extent of 0 counts as 1), y always holding 0 so that the
// axes show; the samples over the measured times widened the same way.
[[nodiscard]] DataWorld dataWorldOf(const Problem& problem);

// The world rectangle the request's view frames: the prior for the
// parameter view (p1 across, p2 up), the problem's data world for the data
// view.
[[nodiscard]] WorldRect viewWorld(const RunRequest& request);

// The curves of a problem's model in doubles at the world's samples: not a
// number where the model is undefined, which the frame does not draw.
// values() may run on several threads at once, each with an evaluator of
// its own.
class ProblemCurves final : public CurveFamily {
 public:
  // The program must outlive the curves; evaluators are made for that many
  // threads at once, more when needed.
  ProblemCurves(const Program& model, const DataWorld& world, int evaluators = 1);

  [[nodiscard]] int samples() const noexcept override { return kCurveSamples; }
  [[nodiscard]] double time(int l) const noexcept override {
    return times_[static_cast<std::size_t>(l)];
  }
  void values(double c1, double c2, int first, int end, double* y) const noexcept override;

 private:
  // One evaluator and whether a thread holds it, on a cache line of its own:
  // the threads take them without a lock.
  struct alignas(64) Slot {
    std::atomic<bool> busy{false};
    std::unique_ptr<DoubleEvaluator> evaluator;
  };

  const Program* model_;
  std::vector<double> times_;
  std::unique_ptr<Slot[]> slots_;  // NOLINT(*-avoid-c-arrays): atomics do not move
  std::size_t slotCount_ = 0;
};
