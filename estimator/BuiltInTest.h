#pragma once

#include <array>

#include "estimator/BuiltInModel.h"
#include "estimator/Sivia.h"
#include "interval/Arithmetic.h"
#include "interval/Box.h"
#include "interval/Interval.h"
#include "interval/Outward.h"

// The built-in problem's inclusion tests as counts, each measurement told to
// a visitor as it is counted: the paving passes one that does nothing, the
// explanation of a test one that keeps the facts, so that the two cannot
// disagree.

// How many measurements certainly and possibly hold the prediction.
struct MeasurementCounts {
  int nCertain = 0;
  int nPossible = 0;

  void add(TriBool v) noexcept {
    if (v == TriTrue) {
      ++nCertain;
      ++nPossible;
    } else if (v == TriMaybe) {
      ++nPossible;
    }
  }
};

// Measurement k (from 1) as the paving reads it: its two nearest doubles.
[[nodiscard]] inline Interval nearestMeasurement(int k) noexcept {
  const BuiltInMeasurement& m = kMeasurements[k - 1];
  return Interval(m.lower.value, m.upper.value);
}

// testBox's counts over X against data (measurement k taken at time k):
// visit(k, prediction, measurement, verdict) for k = 1..6.
template <class Visit>
[[nodiscard]] MeasurementCounts countNearest(const box& X, const box& data, Visit&& visit) {
  const Interval& x1 = X.item(1);
  const Interval& x2 = X.item(2);
  // Neither depends on k; the operand order below is binding, since interval
  // arithmetic is neither associative nor symmetric in its special cases.
  const Interval s = sqrt(Interval(kTwoPi.value) * x2);
  const Interval r = Interval(1.0) / s;
  MeasurementCounts counts;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    const Interval d = Interval(static_cast<double>(k)) - x1;
    const Interval q = sqr(d);
    const Interval m = Interval(kMinusHalf.value) * q;
    const Interval z = m / x2;
    const Interval e = exp(z);
    const Interval y = r * e;
    const TriBool v = inside(y, data.item(k));
    counts.add(v);
    visit(k, y, data.item(k), v);
  }
  return counts;
}

// Each measurement bound enclosed from its decimal, for the outward test.
struct EnclosedMeasurement {
  Interval lower;
  Interval upper;
};
using EnclosedSet = std::array<EnclosedMeasurement, kMeasurementCount>;

[[nodiscard]] const EnclosedSet& enclosedMeasurements();

// testBoxOutward's counts over X: visit(k, prediction, measurement, verdict)
// for k = 1..6.
template <class Visit>
[[nodiscard]] MeasurementCounts countOutward(const box& X, Visit&& visit) {
  const OutwardPrediction prediction(X);
  const EnclosedSet& measurements = enclosedMeasurements();
  MeasurementCounts counts;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    const EnclosedMeasurement& data = measurements[k - 1];
    const Interval y = prediction.at(k);
    const TriBool v = outward::inside(y, data.lower, data.upper);
    counts.add(v);
    visit(k, y, data, v);
  }
  return counts;
}
