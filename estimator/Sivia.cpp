#include "estimator/Sivia.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "estimator/BuiltInTest.h"
#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "model/Rounding.h"
#include "model/Verdict.h"
#include "plot/CurveOverlay.h"

PlotFrame gFrame;
box gData(kMeasurementCount, true);
int gOutliers = 0;
int gMode = ModeNone;

namespace {

// The curve of X's midpoint, sampled over the data world of family.
void drawCurve(const CurveFamily& family, const box& X) {
  gFrame.drawCurve(family, X.item(1).mid(), X.item(2).mid(), paintOf(Paint::Curves).pen);
}

struct Stop;
TriBool paveRequest(const box& prior, const RunRequest& request, const CurveFamily& curves,
                    RunRecord* record, Stop* stop);

// The paving of the request's prior, with the curves of a data view through
// the frame's overlay engine where the canvas paints batches: all on the
// canvas when it returns.
TriBool paveDrawingCurves(const box& prior, const RunRequest& request, const RunOutputs& outputs,
                          Stop* stop) {
  if (gMode != ModeData) {
    return paveRequest(prior, request, kBuiltInCurves, outputs.record, stop);
  }
  const int wanted = CurveOverlay::threadsFor(request.threads);
  std::optional<ProblemCurves> own;
  const CurveFamily& curves = curvesOf(*request.problem, own, wanted + 1);
  const CurveOverlay* engine = gFrame.beginCurves(curves, paintOf(Paint::Curves).pen, wanted);
  if (engine != nullptr && engine->threads() < wanted && outputs.threadsShort) {
    outputs.threadsShort(engine->threads(), wanted, engine->threadError());
  }
  const TriBool v = paveRequest(prior, request, curves, outputs.record, stop);
  gFrame.endCurves();
  return v;
}

// gData, the built-in problem's measurements to nearest.
void writeMeasurements() {
  const std::vector<Measurement>& m = sharedBuiltInProblem()->measurements;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    gData.item(k) = Interval(m[k - 1].lower.nearest, m[k - 1].upper.nearest);
  }
}

// Each measurement as a bar at its time, half as wide as its world says.
void drawMeasurementPlot(const Problem& problem) {
  const int n = static_cast<int>(problem.measurements.size());
  box values(n, true);
  box times(n, true);
  for (int k = 1; k <= n; ++k) {
    const Measurement& m = problem.measurements[k - 1];
    values.item(k) = Interval(m.lower.nearest, m.upper.nearest);
    times.item(k) = Interval(m.t.nearest);
  }
  gFrame.drawMeasurements(values, times, paintOf(Paint::Measurements).brush,
                          dataWorldOf(problem).eps);
}

}  // namespace

TriBool testBox(const box& X) {
  return testBox(X, Rule::Exactly);
}

TriBool testBox(const box& X, Rule rule) {
  BuiltInTest<NearestArithmetic> test(gData, gOutliers, countingOf(rule));
  const TriBool v = test(X);
  if (v == TriTrue && gMode == ModeData) {
    drawCurve(kBuiltInCurves, X);
  }
  return v;
}

TriBool testBoxOutward(const box& X, Rule rule) {
  BuiltInTest<OutwardArithmetic> test(*sharedBuiltInProblem(), gOutliers, countingOf(rule));
  const TriBool v = test(X);
  if (v == TriTrue && gMode == ModeData) {
    drawCurve(kBuiltInCurves, X);
  }
  return v;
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

// A run stopped after k tests is everything the run draws before its
// (k+1)-th test would start, and the record of that much:
// - Parameters: the prior's white background, every box below the
//   resolution reached so far (drawn without a test), and every decided box
//   painted so far. A decided box is painted when its parent's paving ends,
//   that is once its sibling's subtree has ended too: a box decided by one
//   of the k tests whose sibling's subtree is unfinished is not painted yet.
//   The whole prior decided at once is painted after the paving: not drawn.
// - Data: the cleared plot, the measurements drawn before the paving, and
//   the curve of every box that one of the k tests accepted (drawn by its
//   test); not the measurements drawn again after the paving.
// - The record: the boxes painted so far, in paint order; the deciding
//   tests among the k; tests = k; stoppedAfter = k. The rest of the prior
//   is unsettled.
// With k at or past the number of tests nothing is forgone: the whole run,
// byte for byte. When the (k+1)-th test would start, the paving stops
// testing and drawing and unwinds without painting.
struct Stop {
  std::optional<std::uint64_t> limit;   // none: never stops, only counts for the hooks
  const RunOutputs* outputs = nullptr;  // its beforeTest and testing, if set
  std::uint64_t tests = 0;
  bool stopped = false;

  // Whether the test of X, depth bisections below the prior, may start.
  bool admit(const box& X, int depth) {
    if (limit && tests >= *limit) {
      stopped = true;
      return false;
    }
    if (outputs != nullptr && outputs->beforeTest) {
      outputs->beforeTest(tests);
    }
    if (outputs != nullptr && outputs->testing) {
      outputs->testing(tests, X, depth);
    }
    ++tests;
    return true;
  }
};

// What one paving reads besides the module state, handed down the recursion
// so that nothing of a run outlives it. Test is a callable on a box: a
// BoxTest, or the run's test under its rule, called directly.
template <class Test>
struct Paving {
  Test test;
  double resolution = kResolution;
  RunRecord* record = nullptr;  // receives every settled box; null: nobody records
  Stop* stop = nullptr;         // null: the whole run, uncounted

  [[nodiscard]] bool stopped() const noexcept { return stop != nullptr && stop->stopped; }
};

template <class Test>
TriBool pave(const box& X, const Paving<Test>& p, int depth) {
  RunRecord* const record = p.record;
  // A box that the doubles cannot split is boundary, as one below the
  // resolution: neither is tested.
  const int side = X.maxWidth() < p.resolution ? 0 : sideToSplit(X, p.resolution);
  if (side == 0) {
    if (gMode == ModeParameters) {
      paint(X, Paint::Boundary);
    }
    if (record != nullptr) {
      recordBoundary(*record, X, depth);
    }
    return TriMaybe;
  }
  if (p.stop != nullptr && !p.stop->admit(X, depth)) {
    return TriMaybe;  // unwound by every caller, which paints nothing more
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
  bisectAt(X, left, right, side);
  // Where each half's deciding tests begin in the record: a depth-first
  // paving keeps those of one subtree together.
  const std::size_t first = record != nullptr ? record->decisions.size() : 0;
  const TriBool vl = pave(left, p, depth + 1);
  if (p.stopped()) {
    return TriMaybe;
  }
  const std::size_t middle = record != nullptr ? record->decisions.size() : 0;
  const TriBool vr = pave(right, p, depth + 1);
  if (p.stopped()) {
    return TriMaybe;
  }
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
TriBool paveWith(const box& X, Test test, double resolution, RunRecord* record,
                 Stop* stop = nullptr) {
  return pave(X, Paving<Test>{test, resolution, record, stop}, 0);
}

// The paving of the request's problem with the run's inclusion test; in
// the data view every feasible box draws its midpoint's curve.
TriBool paveRequest(const box& prior, const RunRequest& request, const CurveFamily& curves,
                    RunRecord* record, Stop* stop) {
  return withRunTest(*request.problem, request.q, request.rule, request.rounding, [&](auto& test) {
    const TriBool v = paveWith(
        prior,
        [&](const box& X) {
          const TriBool verdict = test(X);
          if (verdict == TriTrue && gMode == ModeData) {
            drawCurve(curves, X);
          }
          return verdict;
        },
        request.resolution, record, stop);
    if (record != nullptr) {
      record->programEvaluations = test.evaluations();
    }
    return v;
  });
}

}  // namespace

int sideToSplit(const box& X, double resolution) {
  int side = 0;
  double widest = 0;
  for (int i = 1; i <= X.dim; ++i) {
    const Interval& x = X.item(i);
    const double m = x.mid();
    const double w = x.width();
    // Far from 0 a side one double wide can be wider than the resolution:
    // its midpoint rounds to an end, or overflows near the largest double.
    if (x.inf() < m && m < x.sup() && w >= resolution && (side == 0 || w > widest)) {
      side = i;
      widest = w;
    }
  }
  return side;
}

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
    record->problem = request.problem;
  }
  writeMeasurements();
  if (gMode == ModeData) {
    drawMeasurementPlot(*request.problem);
  }
  // Counted only when a stop or a caller asks: the default run has none.
  std::optional<Stop> stop;
  if (request.stopAfter || outputs.beforeTest || outputs.testing) {
    stop.emplace(Stop{request.stopAfter, &outputs});
  }
  const TriBool v = paveDrawingCurves(prior, request, outputs, stop ? &*stop : nullptr);
  if (stop && stop->stopped) {
    if (record != nullptr) {
      record->stoppedAfter = stop->tests;
      record->seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return;  // nothing after the paving: it comes after the (k+1)-th test
  }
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
    drawMeasurementPlot(*request.problem);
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

RunOutputs indexingInto(RunRecord& record, StepIndex& index) {
  index = {};
  RunOutputs outputs(&record);
  outputs.testing = [&record, &index](std::uint64_t, const box& x, int depth) {
    index.boxesBefore.push_back(record.boxes.size());
    index.decisionsBefore.push_back(record.decisions.size());
    index.tested.push_back({boundsOf(x), depth});
  };
  return outputs;
}

void redrawStopped(const PlotFrame& frame, const RunRequest& request, int mode,
                   const RunRecord& whole, const StepIndex& index, std::uint64_t k,
                   std::optional<std::uint64_t> from) {
  gFrame = frame;
  gOutliers = request.q;
  gMode = mode;
  writeMeasurements();
  // Where the run stopped after n tests ends in the whole record.
  struct Cut {
    std::size_t boxes;
    std::size_t decisions;
    bool whole;
  };
  const auto cutAfter = [&](std::uint64_t n) {
    const bool cut = n < index.tests();
    return Cut{cut ? index.boxesBefore[n] : whole.boxes.size(),
               cut ? index.decisionsBefore[n] : whole.decisions.size(), !cut};
  };
  const Cut end = cutAfter(k);
  const Cut start = from ? cutAfter(*from) : Cut{0, 0, false};
  if (start.whole) {
    return;  // the whole run is drawn already
  }
  if (gMode == ModeData) {
    const Problem& problem = *request.problem;
    if (!from) {
      drawMeasurementPlot(problem);
    }
    // The run's curve family, as paveDrawingCurves takes it.
    const int threads = CurveOverlay::threadsFor(request.threads);
    std::optional<ProblemCurves> own;
    const CurveFamily& curves = curvesOf(problem, own, threads + 1);
    static_cast<void>(gFrame.beginCurves(curves, clGray, threads));
    // Every accepted test drew its box's midpoint curve, in test order.
    for (std::size_t i = start.decisions; i < end.decisions; ++i) {
      const Decision& d = whole.decisions[i];
      if (d.verdict == TriTrue) {
        gFrame.drawCurve(curves, Interval(d.bounds.p1Inf, d.bounds.p1Sup).mid(),
                         Interval(d.bounds.p2Inf, d.bounds.p2Sup).mid(), clGray);
      }
    }
    gFrame.endCurves();
    if (end.whole) {
      drawMeasurementPlot(problem);
    }
    return;
  }
  if (gMode != ModeParameters) {
    return;
  }
  for (std::size_t i = start.boxes; i < end.boxes; ++i) {
    const SettledBox& b = whole.boxes[i];
    const box x = boxOf(b.bounds);
    if (b.wholePrior) {
      const bool feasible = b.cls == BoxClass::Feasible;
      gFrame.drawBox(x, feasible ? clRed : clBlue, feasible ? clPurple : clOlive, bsSolid);
    } else if (b.cls == BoxClass::Feasible) {
      gFrame.drawBox(x, clGray, clBlack, bsSolid);
    } else if (b.cls == BoxClass::Infeasible) {
      gFrame.drawBox(x, clSilver, clWhite, bsSolid);
    } else {
      gFrame.drawBox(x, clWhite, clWhite, bsSolid);
    }
  }
}
