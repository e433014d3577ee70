#pragma once

#include <vector>

#include "estimator/Request.h"
#include "model/Evaluate.h"
#include "model/Program.h"
#include "platform/Colors.h"
#include "plot/Repere.h"

struct Problem;

// The data view's world: t over [-1, 8], y over [-2, 4].
inline constexpr BoxBounds kDataFrame{-1, 8, -2, 4};

// Where the data view draws a problem: its frame (t first, then y) and the
// times of the curves' samples, first + l * step for l = 0..kCurveSamples-1.
struct DataWorld {
  BoxBounds frame = kDataFrame;
  double first = 0;
  double step = 0.001;  // t = 0, 0.001, ..., 10
  double eps = 0.02;    // half the width of a measurement's bar
};

// Whether the problem's measurements are the built-in six, text for text.
[[nodiscard]] bool hasBuiltInMeasurements(const Problem& problem);

// The built-in world for none or for the built-in measurements. Otherwise
// the bounding box of the measurements widened by a tenth of its width on
// every side (an extent of 0 counts as 1), y always holding 0 so that the
// axes show; the samples over the measured times widened the same way.
[[nodiscard]] DataWorld dataWorldOf(const Problem* problem);

// The curves of a problem's model in doubles, at the world's samples.
class ProblemCurves {
 public:
  // The program must outlive the curves.
  ProblemCurves(const Program& model, const DataWorld& world);

  // drawPoint(t, y, color, 1) through frame for every sample of the curve
  // of (c1, c2) whose value is finite, in sample order.
  void draw(const PlotFrame& frame, double c1, double c2, TColor color);

 private:
  DoubleEvaluator evaluator_;
  std::vector<double> times_;
  std::vector<double> values_;
};
