// The two views, the feasibility test alone, and the floor of the data view:
// the sample arithmetic of every accepted box (the very function the
// overlay engine runs), on one thread, with no canvas at all. Each data case
// reports its time as a ratio to the floor for the same q, run alternately
// with it in the same process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/HandDigits.h"
#include "certify/Certify.h"
#include "estimator/Curve.h"
#include "estimator/CurveOverlay.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "platform/Canvas.h"
#include "platform/Surface.h"
#include "platform/TraceCanvas.h"
#include "platform/TraceFormat.h"
#include "results/BoxExport.h"

#ifdef SIVIA_BENCH_RASTER
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/RasterCanvas.h"
#include "render/Render.h"
#include "tests/support/PerCallCanvas.h"
#endif

#ifdef SIVIA_BENCH_WINDOW
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/Unit1.h"
#endif

namespace {

// The window's client area.
constexpr int kWidth = 680;
constexpr int kHeight = 441;

// What a paving at one q decides, whatever the mode: every tested box and the
// midpoints of the accepted ones, in the order the test saw them.
struct Paving {
  struct Midpoint {
    double c1;
    double c2;
  };
  std::vector<Midpoint> accepted;
  std::int64_t tested = 0;
  [[nodiscard]] std::int64_t samples() const {
    return static_cast<std::int64_t>(accepted.size()) * kCurveSamples;
  }
};

Paving* gRecording = nullptr;

TriBool recordingTest(const box& x) {
  ++gRecording->tested;
  const TriBool v = testBox(x);
  if (v == TriTrue) {
    gRecording->accepted.push_back({x.item(1).mid(), x.item(2).mid()});
  }
  return v;
}

const Paving& paving(int q) {
  static std::map<int, Paving> cache;
  auto [it, added] = cache.try_emplace(q);
  if (added) {
    box prior(2, true);
    setPrior(prior);
    // A run in no mode writes the measurements and q and draws nothing; the
    // recording pass then sees the same verdicts as either view.
    runSivia(PlotFrame(), prior, q, 0);
    gRecording = &it->second;
    (void)sivia(prior, recordingTest);
    gRecording = nullptr;
  }
  return it->second;
}

// The arithmetic of the data view's curves: every sample of every accepted
// box through ModelCurve::dot, on the data frame at the window's size, with
// the four corners summed instead of drawn.
std::int64_t sampleArithmetic(const Paving& paving) {
  PlotFrame frame;  // the data frame's ranges; nothing is drawn through it
  frame.xRange = Interval(-1, 8);
  frame.yRange = Interval(-2, 4);
  const PlotFrame::Mapping mapping = frame.mapping(kWidth, kHeight);
  std::int64_t sum = 0;
  for (const Paving::Midpoint& m : paving.accepted) {
    const ModelCurve curve(m.c1, m.c2);
    for (int l = 0; l < kCurveSamples; ++l) {
      const PixelArea dot = curve.dot(mapping, l);
      sum += std::int64_t{dot.x1} + dot.y1 + dot.x2 + dot.y2;
    }
  }
  return sum;
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setDataCounters(benchmark::State& state, int q) {
  const Paving& p = paving(q);
  state.counters["samples"] = static_cast<double>(p.samples());
  state.counters["accepted"] = static_cast<double>(p.accepted.size());
  state.counters["tested"] = static_cast<double>(p.tested);
}

// Runs body once per iteration, each time right after the floor for the
// same q (outside the measured time), and reports the body's total time over
// the floor's: a load that slows the machine down slows both alike.
void runAgainstFloor(benchmark::State& state, int q, auto&& body) {
  const Paving& p = paving(q);
  double floor = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floor += secondsOf([&] { benchmark::DoNotOptimize(sampleArithmetic(p)); });
    state.ResumeTiming();
    total += secondsOf(body);
  }
  setDataCounters(state, q);
  state.counters["floor_ratio"] = total / floor;
  // The floor's own time in this run, next to the case's.
  state.counters["floor_ms"] = 1000 * floor / static_cast<double>(state.iterations());
}

// Counts the canvas calls and the pen and brush writes (the lines a trace
// would hold). Draws nothing.
class CountingCanvas final : public TCanvas {
 public:
  void Rectangle(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override { ++rectangles; }
  void Ellipse(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override { ++ellipses; }
  void MoveTo(int /*x*/, int /*y*/) override { ++others; }
  void LineTo(int /*x*/, int /*y*/) override { ++others; }

  [[nodiscard]] std::int64_t lines() const { return rectangles + ellipses + others + writes; }

  std::int64_t rectangles = 0;
  std::int64_t ellipses = 0;
  std::int64_t others = 0;
  std::int64_t writes = 0;

 protected:
  void propertyWritten(CanvasProperty /*property*/, std::int32_t /*value*/) override { ++writes; }
};

// Takes every call and does nothing: what the frame and the estimator cost
// on their own.
class NullCanvas final : public TCanvas {
 public:
  void Rectangle(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override {}
  void Ellipse(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override {}
  void MoveTo(int /*x*/, int /*y*/) override {}
  void LineTo(int /*x*/, int /*y*/) override {}
};

box priorBox() {
  box prior(2, true);
  setPrior(prior);
  return prior;
}

// The calls of one whole view, counted once per view and q.
const CountingCanvas& viewCalls(void (*view)(DrawingSurface&, const box&, int), int q) {
  static std::map<std::pair<void (*)(DrawingSurface&, const box&, int), int>, CountingCanvas> cache;
  auto [it, added] = cache.try_emplace({view, q});
  if (added) {
    OffscreenSurface surface(it->second, kWidth, kHeight);
    view(surface, priorBox(), q);
  }
  return it->second;
}

void BM_Floor(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const Paving& p = paving(q);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sampleArithmetic(p));
  }
  setDataCounters(state, q);
}
BENCHMARK(BM_Floor)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

// "Data" on canvas at the window's size, against the floor of the same q.
void dataAgainstFloor(benchmark::State& state, TCanvas& canvas) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  OffscreenSurface surface(canvas, kWidth, kHeight);
  runAgainstFloor(state, q, [&] { runDataView(surface, prior, q); });
}

// The frame and the estimator on their own: every call reaches a canvas
// that does nothing.
void BM_DataNullCanvas(benchmark::State& state) {
  NullCanvas canvas;
  dataAgainstFloor(state, canvas);
}
BENCHMARK(BM_DataNullCanvas)->Arg(4)->Unit(benchmark::kMillisecond);

// The lines into a stdio stream, as fast as a sink can take them.
class StreamSink final : public TraceSink {
 public:
  explicit StreamSink(std::FILE* stream) noexcept : stream_(stream) {}
  bool write(const char* data, std::size_t size) override {
    return std::fwrite(data, 1, size, stream_) == size;
  }

 private:
  std::FILE* stream_;
};

void BM_DataTraceToNull(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  bool ok = true;
  StreamSink lines(sink);
  runAgainstFloor(state, q, [&] {
    TraceCanvas canvas(lines);
    OffscreenSurface surface(canvas, kWidth, kHeight);
    runDataView(surface, prior, q);
    canvas.flush();
    ok = ok && canvas.ok();
  });
  std::fclose(sink);
  if (!ok) {
    state.SkipWithError("writing the trace failed");
  }
  state.counters["lines"] = static_cast<double>(viewCalls(runDataView, q).lines());
}
BENCHMARK(BM_DataTraceToNull)->Arg(1)->Unit(benchmark::kMillisecond);

// The numbers of the trace of "Data" at q = 1 (coordinates, styles and
// widths, or colours, in order), formatted as the trace does (trace_format)
// and as it does not (rejected), alternately in each iteration (which goes
// first alternates too).
class TraceNumbers final : public TCanvas {
 public:
  void Rectangle(int x1, int y1, int x2, int y2) override {
    ints.insert(ints.end(), {x1, y1, x2, y2});
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    ints.insert(ints.end(), {x1, y1, x2, y2});
  }
  void MoveTo(int x, int y) override { ints.insert(ints.end(), {x, y}); }
  void LineTo(int x, int y) override { ints.insert(ints.end(), {x, y}); }

  std::vector<std::int32_t> ints;
  std::vector<std::int32_t> colours;

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override {
    (property == CanvasProperty::BrushColor || property == CanvasProperty::PenColor ? colours
                                                                                    : ints)
        .push_back(value);
  }
};

template <typename Put>
std::size_t formatAll(const std::vector<std::int32_t>& values, std::vector<char>& out, Put put) {
  char* p = out.data();
  for (const std::int32_t v : values) {
    p = put(p, v);
    *p++ = ' ';
  }
  return static_cast<std::size_t>(p - out.data());
}

// Decimal integers (argument 0) or colours (argument 1).
void BM_TraceNumbers(benchmark::State& state) {
  static TraceNumbers numbers;
  if (numbers.ints.empty()) {
    OffscreenSurface surface(numbers, kWidth, kHeight);
    runDataView(surface, priorBox(), 1);
  }
  const bool colours = state.range(0) == 1;
  const std::vector<std::int32_t>& values = colours ? numbers.colours : numbers.ints;
  std::vector<char> a(values.size() * 12);
  std::vector<char> b(a.size());
  double rejectedTime = 0;
  double used = 0;
  bool rejectedFirst = true;
  for (auto _ : state) {
    const auto runRejected = [&] {
      rejectedTime += secondsOf([&] {
        benchmark::DoNotOptimize(colours ? formatAll(values, a, rejected::putColor)
                                         : formatAll(values, a, rejected::putInt));
      });
    };
    const auto runUsed = [&] {
      used += secondsOf([&] {
        benchmark::DoNotOptimize(colours ? formatAll(values, b, trace_format::putColor)
                                         : formatAll(values, b, trace_format::putInt));
      });
    };
    if (rejectedFirst) {
      runRejected();
      runUsed();
    } else {
      runUsed();
      runRejected();
    }
    rejectedFirst = !rejectedFirst;
    if (std::memcmp(a.data(), b.data(), a.size()) != 0) {
      state.SkipWithError("the two formattings differ");
      return;
    }
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetLabel(colours ? "colours: hex pairs, rejected to_chars"
                         : "integers: to_chars, rejected digit pairs");
  state.counters["numbers"] = static_cast<double>(values.size());
  state.counters["trace_ms"] = 1000 * used / iterations;
  state.counters["rejected_ms"] = 1000 * rejectedTime / iterations;
  state.counters["rejected_over_trace"] = rejectedTime / used;
}
BENCHMARK(BM_TraceNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A few boxes of the edge cases, each classified in the parameter view
// (which never draws from the test).
struct TestCase {
  const char* name;
  double p1Lower;
  double p1Upper;
  double p2Lower;
  double p2Upper;
  int q;
};
constexpr TestCase kTestCases[] = {
    {"whole prior, undecided", -2, 8, 0.01, 3, 0}, {"accepted at q=4", 7.9, 8, 0.01, 0.02, 4},
    {"rejected at q=0", 7.9, 8, 0.01, 0.02, 0},    {"rejected at q=5", 7.9, 8, 0.01, 0.02, 5},
    {"boundary box", 1.5, 1.505, 0.5, 0.505, 1},
};

void BM_TestBox(benchmark::State& state) {
  const TestCase& c = kTestCases[state.range(0)];
  state.SetLabel(c.name);
  runSivia(PlotFrame(), priorBox(), c.q, 0);
  gMode = ModeParameters;
  box x(2, true);
  x.item(1) = Interval(c.p1Lower, c.p1Upper);
  x.item(2) = Interval(c.p2Lower, c.p2Upper);
  const std::uint64_t before = allocationsSoFar();
  for (auto _ : state) {
    benchmark::DoNotOptimize(testBox(x));
  }
  const std::uint64_t allocations = allocationsSoFar() - before;
  gMode = 0;
  state.counters["allocations_per_call"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TestBox)->DenseRange(0, std::size(kTestCases) - 1);

// The rigorous re-check of every deciding test of a run, against the paving
// that made them (no drawing), alternately in each iteration.
void BM_Certify(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  RunRecord record;
  RunKnobs recording;
  recording.record = &record;
  double paving = 0;
  double checking = 0;
  Certification last;
  for (auto _ : state) {
    paving += secondsOf([&] { runSivia(PlotFrame(), prior, q, 0, recording); });
    checking += secondsOf([&] { last = certify(record); });
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["paving_ms"] = 1000 * paving / n;
  state.counters["certify_ms"] = 1000 * checking / n;
  state.counters["certify_ratio"] = checking / paving;
  state.counters["decisions"] = static_cast<double>(record.decisions.size());
  state.counters["us_per_decision"] =
      1e6 * checking / n / static_cast<double>(std::max<std::size_t>(record.decisions.size(), 1));
  state.counters["confirmed"] =
      static_cast<double>(last.feasible.confirmed + last.infeasible.confirmed);
}
BENCHMARK(BM_Certify)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// The certified CSV export of a fine run (q = 4, resolution 0.0005), built
// whole and then handed over as the renderer once did, against streamed in
// pieces, alternately in each iteration; the sink only counts the bytes.
void BM_BoxExport(benchmark::State& state) {
  RunRecord record;
  RunKnobs recording;
  recording.resolution = 0.0005;
  recording.record = &record;
  runSivia(PlotFrame(), priorBox(), 4, 0, recording);
  const Certification certification = certify(record);
  std::size_t bytes = 0;
  std::size_t largestPiece = 0;
  const ExportSink count = [&](std::string_view piece) {
    bytes += piece.size();
    largestPiece = std::max(largestPiece, piece.size());
    benchmark::DoNotOptimize(piece.data());
    return true;
  };
  double whole = 0;
  double streamed = 0;
  std::size_t wholeBytes = 0;
  for (auto _ : state) {
    whole += secondsOf([&] {
      const std::string csv = boxesCsv(record, &certification);
      wholeBytes = csv.size();
      benchmark::DoNotOptimize(count(csv));
    });
    largestPiece = 0;  // of the streamed export alone
    streamed +=
        secondsOf([&] { benchmark::DoNotOptimize(writeBoxesCsv(record, &certification, count)); });
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["whole_ms"] = 1000 * whole / n;
  state.counters["streamed_ms"] = 1000 * streamed / n;
  state.counters["streamed_ratio"] = streamed / whole;
  state.counters["boxes"] = static_cast<double>(record.boxes.size());
  state.counters["export_mb"] = static_cast<double>(wholeBytes) / 1e6;
  state.counters["largest_piece_kb"] = static_cast<double>(largestPiece) / 1e3;
}
BENCHMARK(BM_BoxExport)->Unit(benchmark::kMillisecond);

#ifdef SIVIA_BENCH_RASTER

// "Data" on the raster canvas, whose curves go through the overlay engine,
// on state.range(1) threads.
void BM_DataRaster(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(1));
  setCurveThreads(threads);
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  dataAgainstFloor(state, canvas);
  setCurveThreads(0);
}
BENCHMARK(BM_DataRaster)
    ->ArgNames({"q", "threads"})
    ->ArgsProduct({{4}, {1, 2, 4, 8, 15}})
    ->ArgsProduct({{1, 2, 3, 5}, {1, 4, 15}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The reference: one Ellipse per sample through the frame, each painted by
// the raster canvas as it comes.
void BM_DataPerCall(benchmark::State& state) {
  PerCallRaster canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  dataAgainstFloor(state, canvas);
  const int q = static_cast<int>(state.range(0));
  state.counters["dots"] = static_cast<double>(viewCalls(runDataView, q).ellipses);
}
BENCHMARK(BM_DataPerCall)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Every dot painted by a fresh raster canvas, which carries nothing over.
void BM_DataFreshCanvasPerCall(benchmark::State& state) {
  PerCallCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  dataAgainstFloor(state, canvas);
}
BENCHMARK(BM_DataFreshCanvasPerCall)->Arg(1)->Unit(benchmark::kMillisecond);

// The renderer's whole run in this process: options, picture, run, PNG
// encoding, file writing.
void BM_RenderData(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const QTemporaryDir dir;
  const QStringList args = {QStringLiteral("sivia-render"),
                            QStringLiteral("--view"),
                            QStringLiteral("data"),
                            QStringLiteral("--outliers"),
                            QString::number(q),
                            QStringLiteral("--threads"),
                            QString::number(state.range(1)),
                            QStringLiteral("--output"),
                            dir.filePath(QStringLiteral("d.png"))};
  int status = 0;
  runAgainstFloor(state, q, [&] { status |= renderMain(args, stdout, stderr); });
  if (status != kRenderOk) {
    state.SkipWithError("sivia-render failed");
  }
}
BENCHMARK(BM_RenderData)
    ->ArgNames({"q", "threads"})
    ->ArgsProduct({{4}, {1, 4, 15}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#endif

#ifdef SIVIA_BENCH_WINDOW

// A click on "Data" in a shown window, its progressive repaints included,
// on state.range(1) threads (0: the default, one per core it may run on).
void BM_WindowData(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  setCurveThreads(static_cast<int>(state.range(1)));
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  form.Edit1->setText(QString::number(q));
  runAgainstFloor(state, q, [&] {
    form.DataClick(form.Data);
    QCoreApplication::processEvents();
  });
  state.counters["threads"] = curveThreads();
  setCurveThreads(0);
}
BENCHMARK(BM_WindowData)
    ->ArgNames({"q", "threads"})
    ->ArgsProduct({{4}, {4, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#endif

#ifdef SIVIA_BENCH_RASTER

void BM_Parameters(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  for (auto _ : state) {
    runParametersView(surface, prior, q);
  }
  const Paving& p = paving(q);
  state.counters["tested"] = static_cast<double>(p.tested);
  state.counters["accepted"] = static_cast<double>(p.accepted.size());
  state.counters["rectangles"] = static_cast<double>(viewCalls(runParametersView, q).rectangles);
}
BENCHMARK(BM_Parameters)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// "Parameters" with the inclusion test rounded to nearest and rounded
// outward, alternately in each iteration (the order swapped every time), on
// the window's raster. The counters give each variant's mean and the ratio.
void BM_ParametersRounding(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunKnobs nearest;
  RunKnobs rounded;
  rounded.rounding = Rounding::Outward;
  double nearestSeconds = 0;
  double outwardSeconds = 0;
  bool outwardFirst = false;
  for (auto _ : state) {
    const auto runNearest = [&] {
      nearestSeconds += secondsOf([&] { runParametersView(surface, prior, q, nearest); });
    };
    const auto runOutward = [&] {
      outwardSeconds += secondsOf([&] { runParametersView(surface, prior, q, rounded); });
    };
    if (outwardFirst) {
      runOutward();
      runNearest();
    } else {
      runNearest();
      runOutward();
    }
    outwardFirst = !outwardFirst;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["nearest_ms"] = 1000 * nearestSeconds / n;
  state.counters["outward_ms"] = 1000 * outwardSeconds / n;
  state.counters["outward_ratio"] = outwardSeconds / nearestSeconds;
}
BENCHMARK(BM_ParametersRounding)->Arg(4)->Unit(benchmark::kMillisecond);

// One view with and without a run record, alternately in each iteration (the
// order swapped every time), on the window's raster. The measured time is
// the pair's; the counters give each variant's mean and their ratio.
void recorderCost(benchmark::State& state, View view) {
  const int q = static_cast<int>(state.range(0));
  const box prior = priorBox();
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRecord record;
  RunKnobs recording;
  recording.record = &record;
  double plain = 0;
  double recorded = 0;
  bool recordFirst = false;
  for (auto _ : state) {
    const auto runPlain = [&] {
      plain += secondsOf([&] { runView(view, surface, prior, q, {}); });
    };
    const auto runRecorded = [&] {
      recorded += secondsOf([&] { runView(view, surface, prior, q, recording); });
    };
    if (recordFirst) {
      runRecorded();
      runPlain();
    } else {
      runPlain();
      runRecorded();
    }
    recordFirst = !recordFirst;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plain / n;
  state.counters["recorded_ms"] = 1000 * recorded / n;
  state.counters["recorded_ratio"] = recorded / plain;
  state.counters["boxes"] = static_cast<double>(record.boxes.size());
  state.counters["tested"] = static_cast<double>(record.tests);
}

void BM_RecorderParameters(benchmark::State& state) {
  recorderCost(state, View::Parameters);
}
BENCHMARK(BM_RecorderParameters)->Arg(4)->Unit(benchmark::kMillisecond);

// On the main thread alone, so that the pair differs by the recorder and
// not by how the curve threads were scheduled.
void BM_RecorderData(benchmark::State& state) {
  setCurveThreads(1);
  recorderCost(state, View::Data);
  setCurveThreads(0);
}
BENCHMARK(BM_RecorderData)->Arg(4)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef SIVIA_BENCH_WINDOW
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const QApplication application(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
