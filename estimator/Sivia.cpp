#include "estimator/Sivia.h"

#include <chrono>
#include <cstddef>
#include <optional>

#include "estimator/BuiltInTest.h"
#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "estimator/PavingSink.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "model/Rounding.h"
#include "model/Verdict.h"

PlotFrame gFrame;
box gData(kMeasurementCount, true);
int gOutliers = 0;
int gMode = ModeNone;

namespace {

BoxClass classOf(TriBool v) {
  return v == TriTrue ? BoxClass::Feasible : BoxClass::Infeasible;
}

// Draws a run from its events: in the parameter view every settled box in
// the colours of its class, in the data view the curve of every box found
// feasible. The live run, the stopped one, its steps and its animation all
// draw through it, so they draw the same calls.
class Painter final : public PavingSink {
 public:
  // curves: where the data view's curves are sampled.
  Painter(int mode, const CurveFamily& curves) noexcept : mode_(mode), curves_(curves) {}

  void tested(const box& x, int, TriBool v, std::size_t) override {
    if (v == TriTrue && mode_ == ModeData) {
      drawCurve(x.item(1).mid(), x.item(2).mid());
    }
  }

  void settled(const box& x, BoxClass cls, int, bool wholePrior, std::size_t,
               std::size_t) override {
    if (mode_ != ModeParameters) {
      return;
    }
    const Paint what = cls == BoxClass::Boundary ? Paint::Boundary
                       : cls == BoxClass::Feasible
                           ? (wholePrior ? Paint::WholeFeasible : Paint::Feasible)
                       : wholePrior ? Paint::WholeInfeasible
                                    : Paint::Infeasible;
    const Colours c = paintOf(what);
    gFrame.drawBox(x, c.brush, c.pen, bsSolid);
  }

  void drawCurve(double c1, double c2) const {
    gFrame.drawCurve(curves_, c1, c2, paintOf(Paint::Curves).pen);
  }

 private:
  int mode_;
  const CurveFamily& curves_;
};

// Keeps the run in its record: the counts and the settled area always, the
// boxes and decisions unless the record keeps none; tells its progress.
class Recorder final : public PavingSink {
 public:
  explicit Recorder(RunRecord& record) noexcept : record_(record) {}

  void tested(const box& x, int depth, TriBool v, std::size_t) override {
    ++record_.tests;
    const bool decided = v != TriMaybe;
    if (decided && record_.keepBoxes) {
      record_.decisions.push_back({boundsOf(x), v});
    }
    examined(x, depth, decided);
    if (record_.progress && record_.tests % RunRecord::kProgressTests == 0) {
      record_.progress(record_);
    }
  }

  void settled(const box& x, BoxClass cls, int depth, bool wholePrior, std::size_t firstDecision,
               std::size_t endDecision) override {
    if (record_.keepBoxes) {
      record_.boxes.push_back({cls, boundsOf(x), depth, wholePrior, firstDecision, endDecision});
    }
    if (cls == BoxClass::Boundary) {
      examined(x, depth, true);  // a decided box was examined by its test
    }
  }

 private:
  // A box that the paving is done with, decided or below the resolution.
  void examined(const box& x, int depth, bool settled) {
    record_.maxDepth = depth > record_.maxDepth ? depth : record_.maxDepth;
    if (settled) {
      record_.settledArea += x.item(1).width() * x.item(2).width();
    }
  }

  RunRecord& record_;
};

// The caller's hooks as each test is about to start.
class Hooks final : public PavingSink {
 public:
  explicit Hooks(const RunOutputs& outputs) noexcept : outputs_(outputs) {}

  void testing(std::uint64_t n, const box& x, int depth) override {
    if (outputs_.beforeTest) {
      outputs_.beforeTest(n);
    }
    if (outputs_.testing) {
      outputs_.testing(n, x, depth);
    }
  }

 private:
  const RunOutputs& outputs_;
};

// A run's sinks in the order they hear each event: the caller's hooks, the
// painter, the record. Each is final, so the paver's calls are direct.
class RunSinks final : public PavingSink {
 public:
  RunSinks(Hooks* hooks, Painter& painter, Recorder* recorder) noexcept
      : hooks_(hooks), painter_(painter), recorder_(recorder) {}

  void testing(std::uint64_t n, const box& x, int depth) override {
    if (hooks_ != nullptr) {
      hooks_->testing(n, x, depth);
    }
  }
  void tested(const box& x, int depth, TriBool v, std::size_t decision) override {
    painter_.tested(x, depth, v, decision);
    if (recorder_ != nullptr) {
      recorder_->tested(x, depth, v, decision);
    }
  }
  void settled(const box& x, BoxClass cls, int depth, bool wholePrior, std::size_t firstDecision,
               std::size_t endDecision) override {
    painter_.settled(x, cls, depth, wholePrior, firstDecision, endDecision);
    if (recorder_ != nullptr) {
      recorder_->settled(x, cls, depth, wholePrior, firstDecision, endDecision);
    }
  }

 private:
  Hooks* hooks_;
  Painter& painter_;
  Recorder* recorder_;
};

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
//
// What one paving reads, handed down the recursion so that nothing of a
// run outlives it. Test is a callable on a box: a BoxTest, or the run's
// test, called directly; Sink a PavingSink of a final type.
template <class Test, class Sink>
struct Paving {
  Test test;
  double resolution = kResolution;
  Sink& sink;
  std::optional<std::uint64_t> limit;  // none: never stops
  std::uint64_t tests = 0;             // tests started
  std::size_t decisions = 0;           // tests that decided their box
  bool stopped = false;
};

template <class Test, class Sink>
TriBool pave(const box& X, Paving<Test, Sink>& p, int depth) {
  // A box that the doubles cannot split is boundary, as one below the
  // resolution: neither is tested.
  const int side = sideToSplit(X, p.resolution);
  if (side == 0) {
    p.sink.settled(X, BoxClass::Boundary, depth, false, 0, 0);
    return TriMaybe;
  }
  if (p.limit && p.tests >= *p.limit) {
    p.stopped = true;
    return TriMaybe;  // unwound by every caller, which settles nothing more
  }
  p.sink.testing(p.tests++, X, depth);
  const TriBool v = p.test(X);
  p.sink.tested(X, depth, v, p.decisions);
  if (v == TriTrue || v == TriFalse) {
    ++p.decisions;
    return v;  // a decided box is settled by its caller
  }
  box left(X.dim, true);
  box right(X.dim, true);
  bisectAt(X, left, right, side);
  // Where each half's deciding tests begin: a depth-first paving keeps
  // those of one subtree together.
  const std::size_t first = p.decisions;
  const TriBool vl = pave(left, p, depth + 1);
  if (p.stopped) {
    return TriMaybe;
  }
  const std::size_t middle = p.decisions;
  const TriBool vr = pave(right, p, depth + 1);
  if (p.stopped) {
    return TriMaybe;
  }
  if (vl == vr) {
    return vl;
  }
  // Feasible halves first, then infeasible ones, each left before right.
  const std::size_t end = p.decisions;
  for (const TriBool verdict : {TriTrue, TriFalse}) {
    if (vl == verdict) {
      p.sink.settled(left, classOf(verdict), depth + 1, false, first, middle);
    }
    if (vr == verdict) {
      p.sink.settled(right, classOf(verdict), depth + 1, false, middle, end);
    }
  }
  return TriMaybe;
}

// How a paving ended: its verdict, its tests and deciding tests, whether a
// limit stopped it.
struct Paved {
  TriBool verdict = TriMaybe;
  std::uint64_t tests = 0;
  std::size_t decisions = 0;
  bool stopped = false;
};

template <class Test, class Sink>
Paved paveWith(const box& X, Test test, double resolution, Sink& sink,
               std::optional<std::uint64_t> limit = std::nullopt) {
  Paving<Test, Sink> p{test, resolution, sink, limit};
  const TriBool v = pave(X, p, 0);
  return {v, p.tests, p.decisions, p.stopped};
}

// The paving of the request's problem with the run's inclusion test.
Paved paveRequest(const box& prior, const RunRequest& request, RunSinks& sink, RunRecord* record) {
  return withRunTest(*request.problem, request.q, request.rule, request.rounding, [&](auto& test) {
    const Paved paved = paveWith(
        prior, [&](const box& X) { return test(X); }, request.resolution, sink, request.stopAfter);
    if (record != nullptr) {
      record->programEvaluations = test.evaluations();
    }
    return paved;
  });
}

// Each measurement as a bar at its time.
void drawMeasurementPlot(const Problem& problem) {
  const int n = static_cast<int>(problem.measurements.size());
  box values(n, true);
  box times(n, true);
  for (int k = 1; k <= n; ++k) {
    const Measurement& m = problem.measurements[k - 1];
    values.item(k) = Interval(m.lower.nearest, m.upper.nearest);
    times.item(k) = Interval(m.t.nearest);
  }
  const TColor colour = paintOf(Paint::Measurements).brush;
  // The built-in six as they have always been drawn, 0.02 wide in t;
  // other measurements as bars of one width in pixels.
  if (hasBuiltInMeasurements(problem)) {
    gFrame.drawMeasurements(values, times, colour, dataWorldOf(problem).eps);
  } else {
    gFrame.drawMeasurementBars(values, times, colour, dataWorldOf(problem).eps);
  }
}

// gData, the built-in problem's measurements to nearest.
void writeMeasurements() {
  const std::vector<Measurement>& m = sharedBuiltInProblem()->measurements;
  for (int k = 1; k <= kMeasurementCount; ++k) {
    gData.item(k) = Interval(m[k - 1].lower.nearest, m[k - 1].upper.nearest);
  }
}

// The run's frame, q and mode in the module state, and gData written.
void loadModuleState(const PlotFrame& frame, const RunRequest& request, int mode) {
  gFrame = frame;
  gOutliers = request.q;
  gMode = mode;
  writeMeasurements();
}

// The data view's curves that draw hands to the frame are on the canvas when
// it returns, drawn on the request's threads.
template <class Draw>
void withCurves(const RunRequest& request, const RunOutputs* outputs, Draw&& draw) {
  if (gMode != ModeData) {
    draw(static_cast<const CurveFamily&>(kBuiltInCurves));
    return;
  }
  std::optional<ProblemCurves> own;
  // One evaluator more than the frame's threads, for the calling thread.
  const CurveFamily& curves =
      curvesOf(*request.problem, own, PlotFrame::curveThreads(request.threads) + 1);
  static const PlotFrame::ThreadsShort kNoReport;
  gFrame.drawCurves(
      curves, paintOf(Paint::Curves).pen, request.threads, [&] { draw(curves); },
      outputs != nullptr ? outputs->threadsShort : kNoReport);
}

}  // namespace

TriBool testBox(const box& X) {
  return testBox(X, Rule::Exactly);
}

TriBool testBox(const box& X, Rule rule) {
  BuiltInTest<NearestArithmetic> test(gData, gOutliers, countingOf(rule));
  const TriBool v = test(X);
  Painter(gMode, kBuiltInCurves).tested(X, 0, v, 0);
  return v;
}

TriBool testBoxOutward(const box& X, Rule rule) {
  BuiltInTest<OutwardArithmetic> test(*sharedBuiltInProblem(), gOutliers, countingOf(rule));
  const TriBool v = test(X);
  Painter(gMode, kBuiltInCurves).tested(X, 0, v, 0);
  return v;
}

int sideToSplit(const box& X, double resolution) {
  int side = 0;
  double widest = 0;
  for (int i = 1; i <= X.dim; ++i) {
    const Interval& x = X.item(i);
    const double w = x.width();
    if (!(w >= resolution && (side == 0 || w > widest))) {
      continue;
    }
    // Far from 0 a side one double wide can be wider than the resolution:
    // its midpoint rounds to an end, or overflows near the largest double.
    const double m = x.mid();
    if (x.inf() < m && m < x.sup()) {
      side = i;
      widest = w;
    }
  }
  return side;
}

TriBool sivia(const box& X, BoxTest test) {
  // The test draws its own curves in the data view.
  Painter painter(gMode == ModeParameters ? ModeParameters : ModeNone, kBuiltInCurves);
  return paveWith(X, test, kResolution, painter).verdict;
}

namespace {

// The run of request on prior, the box of its bounds.
void runOn(const PlotFrame& frame, const box& prior, const RunRequest& request, int mode,
           const RunOutputs& outputs) {
  const auto start = std::chrono::steady_clock::now();
  loadModuleState(frame, request, mode);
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
  if (gMode == ModeData) {
    drawMeasurementPlot(*request.problem);
  }
  bool stopped = false;
  withCurves(request, &outputs, [&](const CurveFamily& curves) {
    Painter painter(gMode, curves);
    std::optional<Recorder> recorder;
    std::optional<Hooks> hooks;
    if (outputs.beforeTest || outputs.testing) {
      hooks.emplace(outputs);
    }
    if (record != nullptr) {
      recorder.emplace(*record);
    }
    RunSinks sinks(hooks ? &*hooks : nullptr, painter, recorder ? &*recorder : nullptr);
    const Paved paved = paveRequest(prior, request, sinks, record);
    stopped = paved.stopped;
    if (stopped) {
      if (record != nullptr) {
        record->stoppedAfter = paved.tests;
      }
      return;  // nothing after the paving: it comes after the (k+1)-th test
    }
    if (paved.verdict != TriMaybe) {
      sinks.settled(prior, classOf(paved.verdict), 0, true, 0, paved.decisions);
    }
  });
  if (gMode == ModeData && !stopped) {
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
  loadModuleState(frame, request, mode);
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
  const Problem& problem = *request.problem;
  if (gMode == ModeData && !from) {
    drawMeasurementPlot(problem);
  }
  // The record's events again, through the painter of the run.
  withCurves(request, nullptr, [&](const CurveFamily& curves) {
    Painter painter(gMode, curves);
    if (gMode == ModeData) {
      for (std::size_t i = start.decisions; i < end.decisions; ++i) {
        const Decision& d = whole.decisions[i];
        if (d.verdict == TriTrue) {
          painter.drawCurve(Interval(d.bounds.p1Inf, d.bounds.p1Sup).mid(),
                            Interval(d.bounds.p2Inf, d.bounds.p2Sup).mid());
        }
      }
      return;
    }
    box x(2, true);
    for (std::size_t i = start.boxes; i < end.boxes; ++i) {
      const SettledBox& b = whole.boxes[i];
      x = boxOf(b.bounds);
      painter.settled(x, b.cls, b.depth, b.wholePrior, b.firstDecision, b.endDecision);
    }
  });
  if (gMode == ModeData && end.whole) {
    drawMeasurementPlot(problem);
  }
}
