#pragma once

// Curves drawn as dots at samples that they all share: sample l of
// 0..samples()-1 lies at time(l) on every curve, and each curve is given by
// two parameters. A problem's curves (estimator/DataWorld.h) are one.
class CurveFamily {
 public:
  [[nodiscard]] virtual int samples() const noexcept = 0;
  // Never decreases as l grows.
  [[nodiscard]] virtual double time(int l) const noexcept = 0;
  // The values of the curve (c1, c2) at the samples first..end-1, into y.
  virtual void values(double c1, double c2, int first, int end, double* y) const noexcept = 0;

 protected:
  CurveFamily() = default;
  CurveFamily(const CurveFamily&) = default;
  CurveFamily& operator=(const CurveFamily&) = default;
  ~CurveFamily() = default;
};
