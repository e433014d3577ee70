#include "estimator/Sivia.h"

#include <cmath>

#include "interval/Arithmetic.h"

PlotFrame gFrame;
box gData(6, true);
int gOutliers = 0;
int gMode = 0;

namespace {

// The model's constant is 6.283, not 2*pi, in the intervals and the curves.
constexpr double kTwoPi = 6.283;

struct Measurement {
  double lower;
  double upper;
};
constexpr Measurement kMeasurements[6] = {{0, 0.2},   {0.3, 2}, {0.3, 2},
                                          {0.1, 0.2}, {0.4, 2}, {-1, 0.1}};

// The model curve of the parameter vector (c1, c2), sampled over t in
// [0, 10] in plain double arithmetic. h and 1 / h do not depend on the
// sample: computed once, they are the same doubles for every sample.
void drawCurve(double c1, double c2) {
  const double h = std::sqrt(kTwoPi * c2);
  const double scale = 1 / h;
  for (int l = 0; l <= 10000; ++l) {
    const double t = l * 0.001;
    const double y = std::exp(((t - c1) * (-0.5)) * (t - c1) / c2) * scale;
    gFrame.drawPoint(t, y, clGray, 1);
  }
}

void writeMeasurements() {
  for (int k = 1; k <= 6; ++k) {
    gData.item(k) = Interval(kMeasurements[k - 1].lower, kMeasurements[k - 1].upper);
  }
}

void drawMeasurementPlot() {
  box times(6, true);
  for (int k = 1; k <= 6; ++k) {
    times.item(k) = Interval(static_cast<double>(k));
  }
  gFrame.drawMeasurements(gData, times, clBlack, 0.02);
}

}  // namespace

TriBool testBox(const box& X) {
  const Interval& x1 = X.item(1);
  const Interval& x2 = X.item(2);
  // Neither depends on k; the operand order below is binding, since interval
  // arithmetic is neither associative nor symmetric in its special cases.
  const Interval s = sqrt(Interval(kTwoPi) * x2);
  const Interval r = Interval(1.0) / s;
  int nCertain = 0;
  int nPossible = 0;
  for (int k = 1; k <= 6; ++k) {
    const Interval d = Interval(static_cast<double>(k)) - x1;
    const Interval q = sqr(d);
    const Interval m = Interval(-0.5) * q;
    const Interval z = m / x2;
    const Interval e = exp(z);
    const Interval y = r * e;
    const TriBool v = inside(y, gData.item(k));
    if (v == TriTrue) {
      ++nCertain;
      ++nPossible;
    } else if (v == TriMaybe) {
      ++nPossible;
    }
  }
  // Any 32-bit q is accepted; 6 - q must not overflow for the lowest ones.
  const long long nRequired = 6LL - gOutliers;
  if (nCertain == nRequired && nPossible == nRequired) {
    if (gMode == ModeData) {
      drawCurve(x1.mid(), x2.mid());
    }
    return TriTrue;
  }
  if (nCertain > nRequired) {
    return TriFalse;
  }
  if (nPossible < nRequired) {
    return TriFalse;
  }
  return TriMaybe;
}

TriBool sivia(const box& X, BoxTest test) {
  if (X.maxWidth() < kResolution) {
    if (gMode == ModeParameters) {
      gFrame.drawBox(X, clWhite, clWhite, bsSolid);
    }
    return TriMaybe;
  }
  const TriBool v = test(X);
  if (v == TriTrue || v == TriFalse) {
    return v;  // a decided box is painted by its caller
  }
  box left(2, true);
  box right(2, true);
  bisect(X, left, right);
  const TriBool vl = sivia(left, test);
  const TriBool vr = sivia(right, test);
  if (vl == vr) {
    return vl;
  }
  if (gMode == ModeParameters) {
    if (vl == TriTrue) {
      gFrame.drawBox(left, clGray, clBlack, bsSolid);
    }
    if (vr == TriTrue) {
      gFrame.drawBox(right, clGray, clBlack, bsSolid);
    }
    if (vl == TriFalse) {
      gFrame.drawBox(left, clSilver, clWhite, bsSolid);
    }
    if (vr == TriFalse) {
      gFrame.drawBox(right, clSilver, clWhite, bsSolid);
    }
  }
  return TriMaybe;
}

void runSivia(const PlotFrame& frame, const box& prior, int q, int mode) {
  gFrame = frame;
  gOutliers = q;
  gMode = mode;
  writeMeasurements();
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
  const TriBool v = sivia(prior);
  if (gMode == ModeParameters) {
    if (v == TriTrue) {
      gFrame.drawBox(prior, clRed, clPurple, bsSolid);
    } else if (v == TriFalse) {
      gFrame.drawBox(prior, clBlue, clOlive, bsSolid);
    }
  }
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
}
