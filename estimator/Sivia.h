#pragma once

#include <functional>
#include <system_error>

#include "estimator/RunRecord.h"
#include "interval/Box.h"
#include "interval/Interval.h"
#include "plot/Repere.h"

inline constexpr int ModeParameters = 1;  // paint the paving of the parameter plane
inline constexpr int ModeData = 2;        // draw the measurements and the feasible curves

// Module state, rewritten at the start of every run.
extern PlotFrame gFrame;  // all drawing of a run goes through it
extern box gData;         // six measurements; component k was taken at time k
extern int gOutliers;     // q: exactly this many measurements must be contradicted
extern int gMode;         // any value other than the two modes draws nothing

// The knobs of a run, rewritten with the rest of the state; their defaults
// are the window's constants.
extern double gResolution;  // boxes narrower than this are not tested
extern Rule gRule;          // which outlier counts are feasible
extern RunRecord* gRecord;  // receives every settled box; null: nobody records

// Classifies a parameter box (p1, p2) against the six measurements with
// exactly gOutliers outliers. In ModeData an accepted box also draws the
// model curve of its midpoint. Makes no heap allocation.
[[nodiscard]] TriBool testBox(const box& X);

// The model's prediction at time k over a parameter box (p1, p2), with the
// operations of testBox in its order, every bound rounded outward and 6.283
// enclosed: it holds y(k; p1, p2) for every real (p1, p2) of the box.
class OutwardPrediction {
 public:
  explicit OutwardPrediction(const box& X);
  [[nodiscard]] Interval at(int k) const;

 private:
  Interval x1_;
  Interval x2_;
  Interval r_;  // 1 / sqrt(6.283 p2), which does not depend on k
};

// testBox with every bound rounded outward, the constants and measurement
// bounds enclosed from their decimals, and no marker value: TriTrue only when
// every parameter vector of the box fits for the real numbers, TriFalse only
// when none does. In ModeData an accepted box draws the same curve.
[[nodiscard]] TriBool testBoxOutward(const box& X);

// The inclusion test the paver asks; testBox unless a caller substitutes one.
using BoxTest = TriBool (*)(const box&);

// Paves X by bisection down to the resolution and returns its verdict. In
// ModeParameters it paints each largest box of uniform verdict when its
// sibling disagrees, and every box below the resolution white.
[[nodiscard]] TriBool sivia(const box& X, BoxTest test = testBox);

inline constexpr double kResolution = 0.005;

// What a run may change beyond q and the mode. The defaults draw exactly
// what the window draws.
struct RunKnobs {
  double resolution = kResolution;
  Rule rule = Rule::Exactly;
  Rounding rounding = Rounding::Nearest;  // Outward: the run paves with testBoxOutward
  RunRecord* record = nullptr;            // cleared, then filled by the run
  // The threads that draw the data view's curves on a canvas that paints
  // batches: 0 for one per core that the process may run on, 1 for the
  // calling thread alone.
  int threads = 0;
  // Told, once, when the data view's curve threads could not all be
  // started: how many draw (the calling thread included), how many were
  // asked for and why the next one failed. The run goes on with those.
  std::function<void(int started, int wanted, std::error_code why)> threadsShort;
};

// One whole run: stores the frame, q and the mode, writes the measurement
// set, paves the prior and draws the view.
void runSivia(const PlotFrame& frame, const box& prior, int q, int mode);
void runSivia(const PlotFrame& frame, const box& prior, int q, int mode, const RunKnobs& knobs);
