#pragma once

#include <cmath>

#include "estimator/BuiltInModel.h"
#include "plot/CurveFamily.h"

// Samples of a curve: t = 0, 0.001, ..., 10.
inline constexpr int kCurveSamples = 10001;

// The model curve of the parameter vector (c1, c2) in plain double
// arithmetic: the one place of the sample arithmetic, for the curves the
// data view draws (ModelCurves), the certification's marks and the
// benchmarks' floor.
class ModelCurve {
 public:
  struct Point {
    double t;
    double y;
  };

  // h = sqrt(6.283 * c2) and 1 / h do not depend on the sample: computed
  // once, they are the same doubles for every sample.
  ModelCurve(double c1, double c2) noexcept
      : c1_(c1), c2_(c2), scale_(1 / std::sqrt(kTwoPi.value * c2)) {}

  // The time of sample l of 0..kCurveSamples-1, by one multiplication.
  [[nodiscard]] static double time(int l) noexcept { return l * 0.001; }

  [[nodiscard]] Point point(int l) const noexcept {
    const double t = time(l);
    return {t, std::exp(((t - c1_) * kMinusHalf.value) * (t - c1_) / c2_) * scale_};
  }

 private:
  double c1_;
  double c2_;
  double scale_;
};

// The model's curves as the frame draws them: c1 and c2 are ModelCurve's.
class ModelCurves final : public CurveFamily {
 public:
  [[nodiscard]] int samples() const noexcept override { return kCurveSamples; }
  [[nodiscard]] double time(int l) const noexcept override { return ModelCurve::time(l); }
  void values(double c1, double c2, int first, int end, double* y) const noexcept override {
    const ModelCurve curve(c1, c2);
    for (int l = first; l < end; ++l) {
      *y++ = curve.point(l).y;
    }
  }
};

// The one family, so that a frame's engine recognises its curves; it holds
// no state.
inline constexpr ModelCurves kModelCurves{};
