#include "estimator/Sivia.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "estimator/BuiltInModel.h"
#include "estimator/Curve.h"
#include "estimator/CurveOverlay.h"
#include "estimator/Paint.h"
#include "estimator/Verdict.h"
#include "interval/Arithmetic.h"
#include "interval/Outward.h"

PlotFrame gFrame;
box gData(kMeasurementCount, true);
int gOutliers = 0;
int gMode = 0;
double gResolution = kResolution;
Rule gRule = Rule::Exactly;
RunRecord* gRecord = nullptr;

namespace {

// The engine that takes the curves of the paving under way, when its canvas
// paints batches of dots.
CurveOverlay* gOverlay = nullptr;

// The model curve of the parameter vector (c1, c2), sampled over t in
// [0, 10]: one drawPoint per sample, or the same dots through the engine.
void drawCurve(double c1, double c2) {
  if (gOverlay != nullptr) {
    gOverlay->add(c1, c2);
    return;
  }
  const ModelCurve curve(c1, c2);
  for (int l = 0; l < kCurveSamples; ++l) {
    const ModelCurve::Point p = curve.point(l);
    gFrame.drawPoint(p.t, p.y, paintOf(Paint::Curves).pen, 1);
  }
}

// sivia on the prior, with the curves of a data view through the engine
// where the canvas takes batches: all on the canvas when it returns.
TriBool paveDrawingCurves(const box& prior, const RunKnobs& knobs) {
  std::optional<CurveOverlay> overlay;
  if (gMode == ModeData) {
    const int wanted = curveThreads();
    overlay = CurveOverlay::open(gFrame, paintOf(Paint::Curves).pen, wanted);
    if (overlay && overlay->threads() < wanted && knobs.threadsShort) {
      knobs.threadsShort(overlay->threads(), wanted, overlay->threadError());
    }
  }
  struct Handover {
    explicit Handover(std::optional<CurveOverlay>& o) { gOverlay = o ? &*o : nullptr; }
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;
    ~Handover() { gOverlay = nullptr; }
  } handover(overlay);
  const TriBool v = sivia(prior, knobs.rounding == Rounding::Outward ? testBoxOutward : testBox);
  if (overlay) {
    overlay->finish();
  }
  return v;
}

void writeMeasurements() {
  for (int k = 1; k <= kMeasurementCount; ++k) {
    const BuiltInMeasurement& m = kMeasurements[k - 1];
    gData.item(k) = Interval(m.lower.value, m.upper.value);
  }
}

// Each measurement bound enclosed from its decimal, for the outward test.
struct EnclosedMeasurement {
  Interval lower;
  Interval upper;
};
using EnclosedSet = std::array<EnclosedMeasurement, kMeasurementCount>;

const EnclosedSet& enclosedMeasurements() {
  static const EnclosedSet set = [] {
    EnclosedSet s;
    for (int k = 0; k < kMeasurementCount; ++k) {
      s[k] = {outward::enclose(kMeasurements[k].lower.text),
              outward::enclose(kMeasurements[k].upper.text)};
    }
    return s;
  }();
  return set;
}

// The run's verdict on the counts of one box; an accepted box draws its
// midpoint's curve in the data view.
TriBool decide(const box& X, int nCertain, int nPossible) {
  const TriBool v = verdictOf(nCertain, nPossible, gOutliers, gRule);
  if (v == TriTrue && gMode == ModeData) {
    drawCurve(X.item(1).mid(), X.item(2).mid());
  }
  return v;
}

void drawMeasurementPlot() {
  box times(kMeasurementCount, true);
  for (int k = 1; k <= kMeasurementCount; ++k) {
    times.item(k) = Interval(static_cast<double>(k));
  }
  gFrame.drawMeasurements(gData, times, paintOf(Paint::Measurements).brush, 0.02);
}

}  // namespace

TriBool testBox(const box& X) {
  const Interval& x1 = X.item(1);
  const Interval& x2 = X.item(2);
  // Neither depends on k; the operand order below is binding, since interval
  // arithmetic is neither associative nor symmetric in its special cases.
  const Interval s = sqrt(Interval(kTwoPi.value) * x2);
  const Interval r = Interval(1.0) / s;
  int nCertain = 0;
  int nPossible = 0;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    const Interval d = Interval(static_cast<double>(k)) - x1;
    const Interval q = sqr(d);
    const Interval m = Interval(kMinusHalf.value) * q;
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
  return decide(X, nCertain, nPossible);
}

OutwardPrediction::OutwardPrediction(const box& X) : x1_(X.item(1)), x2_(X.item(2)) {
  static const Interval twoPi = outward::enclose(kTwoPi.text);
  // The same operations in the same order as testBox; 1, k and -0.5 are
  // doubles, so their points are exact.
  r_ = outward::div(Interval(1.0), outward::sqrt(outward::mul(twoPi, x2_)));
}

Interval OutwardPrediction::at(int k) const {
  const Interval d = outward::sub(Interval(static_cast<double>(k)), x1_);
  const Interval q = outward::sqr(d);
  const Interval m = outward::mul(Interval(kMinusHalf.value), q);
  const Interval z = outward::div(m, x2_);
  const Interval e = outward::exp(z);
  return outward::mul(r_, e);
}

TriBool testBoxOutward(const box& X) {
  const OutwardPrediction prediction(X);
  const EnclosedSet& measurements = enclosedMeasurements();
  int nCertain = 0;
  int nPossible = 0;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    const EnclosedMeasurement& data = measurements[k - 1];
    const TriBool v = outward::inside(prediction.at(k), data.lower, data.upper);
    if (v == TriTrue) {
      ++nCertain;
      ++nPossible;
    } else if (v == TriMaybe) {
      ++nPossible;
    }
  }
  return decide(X, nCertain, nPossible);
}

namespace {

// A box of the parameter view, in the colours of what it is.
void paint(const box& b, Paint what) {
  const Colours c = paintOf(what);
  gFrame.drawBox(b, c.brush, c.pen, bsSolid);
}

void settle(RunRecord& record, const box& x, BoxClass cls, int depth, std::size_t firstDecision,
            std::size_t endDecision) {
  if (record.keepBoxes) {
    record.boxes.push_back({cls, boundsOf(x), depth, false, firstDecision, endDecision});
  }
}

// A box that the paving is done with, decided or below the resolution.
void recordExamined(RunRecord& record, const box& x, int depth, bool settled) {
  record.maxDepth = depth > record.maxDepth ? depth : record.maxDepth;
  if (settled) {
    record.settledArea += x.item(1).width() * x.item(2).width();
  }
}

void recordBoundary(RunRecord& record, const box& x, int depth) {
  settle(record, x, BoxClass::Boundary, depth, 0, 0);
  recordExamined(record, x, depth, true);
}

void recordTest(RunRecord& record, const box& x, int depth, TriBool v) {
  ++record.tests;
  const bool decided = v != TriMaybe;
  if (decided && record.keepBoxes) {
    record.decisions.push_back({boundsOf(x), v});
  }
  recordExamined(record, x, depth, decided);
  if (record.progress && record.tests % RunRecord::kProgressTests == 0) {
    record.progress(record);
  }
}

BoxClass classOf(TriBool v) {
  return v == TriTrue ? BoxClass::Feasible : BoxClass::Infeasible;
}

TriBool pave(const box& X, BoxTest test, int depth) {
  if (X.maxWidth() < gResolution) {
    if (gMode == ModeParameters) {
      paint(X, Paint::Boundary);
    }
    if (gRecord != nullptr) {
      recordBoundary(*gRecord, X, depth);
    }
    return TriMaybe;
  }
  const TriBool v = test(X);
  if (gRecord != nullptr) {
    recordTest(*gRecord, X, depth, v);
  }
  if (v == TriTrue || v == TriFalse) {
    return v;  // a decided box is painted by its caller
  }
  box left(2, true);
  box right(2, true);
  bisect(X, left, right);
  // Where each half's deciding tests begin in the record: a depth-first
  // paving keeps those of one subtree together.
  const std::size_t first = gRecord != nullptr ? gRecord->decisions.size() : 0;
  const TriBool vl = pave(left, test, depth + 1);
  const std::size_t middle = gRecord != nullptr ? gRecord->decisions.size() : 0;
  const TriBool vr = pave(right, test, depth + 1);
  if (vl == vr) {
    return vl;
  }
  if (gMode == ModeParameters) {
    if (vl == TriTrue) {
      paint(left, Paint::Feasible);
    }
    if (vr == TriTrue) {
      paint(right, Paint::Feasible);
    }
    if (vl == TriFalse) {
      paint(left, Paint::Infeasible);
    }
    if (vr == TriFalse) {
      paint(right, Paint::Infeasible);
    }
  }
  if (gRecord != nullptr) {
    // The order in which the parameter view paints them.
    const std::size_t end = gRecord->decisions.size();
    if (vl == TriTrue) {
      settle(*gRecord, left, BoxClass::Feasible, depth + 1, first, middle);
    }
    if (vr == TriTrue) {
      settle(*gRecord, right, BoxClass::Feasible, depth + 1, middle, end);
    }
    if (vl == TriFalse) {
      settle(*gRecord, left, BoxClass::Infeasible, depth + 1, first, middle);
    }
    if (vr == TriFalse) {
      settle(*gRecord, right, BoxClass::Infeasible, depth + 1, middle, end);
    }
  }
  return TriMaybe;
}

}  // namespace

TriBool sivia(const box& X, BoxTest test) {
  return pave(X, test, 0);
}

void runSivia(const PlotFrame& frame, const box& prior, int q, int mode) {
  runSivia(frame, prior, q, mode, RunKnobs{});
}

void runSivia(const PlotFrame& frame, const box& prior, int q, int mode, const RunKnobs& knobs) {
  const auto start = std::chrono::steady_clock::now();
  gFrame = frame;
  gOutliers = q;
  gMode = mode;
  gResolution = knobs.resolution;
  gRule = knobs.rule;
  gRecord = knobs.record;
  if (gRecord != nullptr) {
    gRecord->clear();
    gRecord->prior = boundsOf(prior);
    gRecord->outliers = q;
    gRecord->mode = mode;
    gRecord->resolution = knobs.resolution;
    gRecord->rule = knobs.rule;
    gRecord->rounding = knobs.rounding;
  }
  writeMeasurements();
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
  const TriBool v = paveDrawingCurves(prior, knobs);
  if (gMode == ModeParameters) {
    if (v == TriTrue) {
      paint(prior, Paint::WholeFeasible);
    } else if (v == TriFalse) {
      paint(prior, Paint::WholeInfeasible);
    }
  }
  if (gRecord != nullptr && gRecord->keepBoxes && v != TriMaybe) {
    gRecord->boxes.push_back({classOf(v), boundsOf(prior), 0, true, 0, gRecord->decisions.size()});
  }
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
  if (gRecord != nullptr) {
    gRecord->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gRecord = nullptr;  // a later paving outside a run records nothing
  }
}
