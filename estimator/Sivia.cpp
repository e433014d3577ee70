#include "estimator/Sivia.h"

#include <array>
#include <chrono>
#include <cstddef>

#include "estimator/BuiltInModel.h"
#include "estimator/Curve.h"
#include "estimator/Paint.h"
#include "estimator/Verdict.h"
#include "interval/Arithmetic.h"
#include "interval/Outward.h"
#include "plot/CurveOverlay.h"

PlotFrame gFrame;
box gData(kMeasurementCount, true);
int gOutliers = 0;
int gMode = ModeNone;

namespace {

// The model curve of the parameter vector (c1, c2), sampled over t in
// [0, 10]: one drawPoint per sample, or the same dots through the frame's
// overlay engine.
void drawCurve(double c1, double c2) {
  gFrame.drawCurve(kModelCurves, c1, c2, paintOf(Paint::Curves).pen);
}

TriBool paveRequest(const box& prior, const RunRequest& request, RunRecord* record);

// The paving of the request's prior, with the curves of a data view through
// the frame's overlay engine where the canvas paints batches: all on the
// canvas when it returns.
TriBool paveDrawingCurves(const box& prior, const RunRequest& request, const RunOutputs& outputs) {
  if (gMode == ModeData) {
    const int wanted = CurveOverlay::threadsFor(request.threads);
    const CurveOverlay* engine =
        gFrame.beginCurves(kModelCurves, paintOf(Paint::Curves).pen, wanted);
    if (engine != nullptr && engine->threads() < wanted && outputs.threadsShort) {
      outputs.threadsShort(engine->threads(), wanted, engine->threadError());
    }
  }
  const TriBool v = paveRequest(prior, request, outputs.record);
  gFrame.endCurves();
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
TriBool decide(const box& X, Rule rule, int nCertain, int nPossible) {
  const TriBool v = verdictOf(nCertain, nPossible, gOutliers, rule);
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
  return testBox(X, Rule::Exactly);
}

TriBool testBox(const box& X, Rule rule) {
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
  return decide(X, rule, nCertain, nPossible);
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

TriBool testBoxOutward(const box& X, Rule rule) {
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
  return decide(X, rule, nCertain, nPossible);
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

// What one paving reads besides the module state, handed down the recursion
// so that nothing of a run outlives it. Test is a callable on a box: a
// BoxTest, or the run's test under its rule, called directly.
template <class Test>
struct Paving {
  Test test;
  double resolution = kResolution;
  RunRecord* record = nullptr;  // receives every settled box; null: nobody records
};

template <class Test>
TriBool pave(const box& X, const Paving<Test>& p, int depth) {
  RunRecord* const record = p.record;
  if (X.maxWidth() < p.resolution) {
    if (gMode == ModeParameters) {
      paint(X, Paint::Boundary);
    }
    if (record != nullptr) {
      recordBoundary(*record, X, depth);
    }
    return TriMaybe;
  }
  const TriBool v = p.test(X);
  if (record != nullptr) {
    recordTest(*record, X, depth, v);
  }
  if (v == TriTrue || v == TriFalse) {
    return v;  // a decided box is painted by its caller
  }
  box left(2, true);
  box right(2, true);
  bisect(X, left, right);
  // Where each half's deciding tests begin in the record: a depth-first
  // paving keeps those of one subtree together.
  const std::size_t first = record != nullptr ? record->decisions.size() : 0;
  const TriBool vl = pave(left, p, depth + 1);
  const std::size_t middle = record != nullptr ? record->decisions.size() : 0;
  const TriBool vr = pave(right, p, depth + 1);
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
  if (record != nullptr) {
    // The order in which the parameter view paints them.
    const std::size_t end = record->decisions.size();
    if (vl == TriTrue) {
      settle(*record, left, BoxClass::Feasible, depth + 1, first, middle);
    }
    if (vr == TriTrue) {
      settle(*record, right, BoxClass::Feasible, depth + 1, middle, end);
    }
    if (vl == TriFalse) {
      settle(*record, left, BoxClass::Infeasible, depth + 1, first, middle);
    }
    if (vr == TriFalse) {
      settle(*record, right, BoxClass::Infeasible, depth + 1, middle, end);
    }
  }
  return TriMaybe;
}

template <class Test>
TriBool paveWith(const box& X, Test test, double resolution, RunRecord* record) {
  return pave(X, Paving<Test>{test, resolution, record}, 0);
}

TriBool paveRequest(const box& prior, const RunRequest& request, RunRecord* record) {
  const Rule rule = request.rule;
  if (request.rounding == Rounding::Outward) {
    return paveWith(
        prior, [rule](const box& X) { return testBoxOutward(X, rule); }, request.resolution,
        record);
  }
  return paveWith(
      prior, [rule](const box& X) { return testBox(X, rule); }, request.resolution, record);
}

}  // namespace

TriBool sivia(const box& X, BoxTest test) {
  return paveWith(X, test, kResolution, nullptr);
}

namespace {

// The run of request on prior, the box of its bounds.
void runOn(const PlotFrame& frame, const box& prior, const RunRequest& request, int mode,
           const RunOutputs& outputs) {
  const auto start = std::chrono::steady_clock::now();
  gFrame = frame;
  gOutliers = request.q;
  gMode = mode;
  RunRecord* const record = outputs.record;
  if (record != nullptr) {
    record->clear();
    record->prior = request.prior;
    record->outliers = request.q;
    record->view = request.view;
    record->mode = mode;
    record->resolution = request.resolution;
    record->rule = request.rule;
    record->rounding = request.rounding;
  }
  writeMeasurements();
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
  const TriBool v = paveDrawingCurves(prior, request, outputs);
  if (gMode == ModeParameters) {
    if (v == TriTrue) {
      paint(prior, Paint::WholeFeasible);
    } else if (v == TriFalse) {
      paint(prior, Paint::WholeInfeasible);
    }
  }
  if (record != nullptr && record->keepBoxes && v != TriMaybe) {
    record->boxes.push_back({classOf(v), boundsOf(prior), 0, true, 0, record->decisions.size()});
  }
  if (gMode == ModeData) {
    drawMeasurementPlot();
  }
  if (record != nullptr) {
    record->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

}  // namespace

void runSivia(const PlotFrame& frame, const box& prior, int q, int mode) {
  RunRequest request;
  request.q = q;
  request.prior = boundsOf(prior);
  runOn(frame, prior, request, mode, {});
}

void runSivia(const PlotFrame& frame, const RunRequest& request, int mode,
              const RunOutputs& outputs) {
  runOn(frame, boxOf(request.prior), request, mode, outputs);
}
