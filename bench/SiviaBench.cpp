// The two views, the feasibility test alone, and the floor of the data view:
// the sample arithmetic of every accepted box (the very function the
// overlay engine runs), on one thread, with no canvas at all. Each data case
// reports its time as a ratio to the floor for the same q, run alternately
// with it in the same process.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/HandDigits.h"
#include "certify/Certify.h"
#include "estimator/BuiltInTest.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "model/Problem.h"
#include "platform/Canvas.h"
#include "platform/Surface.h"
#include "platform/TraceCanvas.h"
#include "platform/TraceFormat.h"
#include "plot/CurveOverlay.h"
#include "plot/Mapping.h"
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
// box mapped as the frame maps a dot, on the data frame at the window's
// size, with the four corners summed instead of drawn.
std::int64_t sampleArithmetic(const Paving& paving) {
  const FrameMapping mapping(Interval(-1, 8), Interval(-2, 4), kWidth, kHeight);
  std::int64_t sum = 0;
  std::array<double, 256> y;
  for (const Paving::Midpoint& m : paving.accepted) {
    for (int first = 0; first < kCurveSamples; first += static_cast<int>(y.size())) {
      const int count = std::min(static_cast<int>(y.size()), kCurveSamples - first);
      kBuiltInCurves.values(m.c1, m.c2, first, first + count, y.data());
      for (int i = 0; i < count; ++i) {
        const PixelArea dot = mapping.dot(kBuiltInCurves.time(first + i), y[i], 1);
        sum += std::int64_t{dot.x1} + dot.y1 + dot.x2 + dot.y2;
      }
    }
  }
  return sum;
}

double secondsOf(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What drawPoint and drawBox pay per call to place a point: the float
// factors alone (all a call computed before frames far from 0 were mapped in
// double) against the placement, which also checks that the factors hold.
// Both over the samples of one curve on the data frame at the window's size,
// alternately in each iteration, the order swapped every time.
// The Ellipse call of a dot of radius 1 from the float factors alone, as
// drawPoint computed it before frames far from 0 were mapped in double.
PixelArea floatsOnlyDot(const PlotFrame& frame, int width, int height, double x, double y) {
  const float sx = static_cast<float>(width / frame.xRange.width());
  const float ox = static_cast<float>(-static_cast<double>(sx) * frame.xRange.inf());
  const float sy = static_cast<float>(height / -frame.yRange.width());
  const float oy = static_cast<float>(-static_cast<double>(sy) * frame.yRange.sup());
  const double p = static_cast<double>(sx) * x + ox;
  const double q = static_cast<double>(sy) * y + oy;
  return {FrameMapping::pixel(p - 1), FrameMapping::pixel(q - 1), FrameMapping::pixel(p + 1),
          FrameMapping::pixel(q + 1)};
}

void BM_FramePlacement(benchmark::State& state) {
  PlotFrame frame;
  frame.xRange = Interval(-1, 8);
  frame.yRange = Interval(-2, 4);
  std::vector<double> y(kCurveSamples);
  kBuiltInCurves.values(2.5, 0.6, 0, kCurveSamples, y.data());
  double floatsOnly = 0;
  double placed = 0;
  bool placedFirst = false;
  for (auto _ : state) {
    const auto runFloats = [&] {
      floatsOnly += secondsOf([&] {
        for (int l = 0; l < kCurveSamples; ++l) {
          int width = kWidth;  // read afresh at every call, as from the surface
          benchmark::DoNotOptimize(width);
          benchmark::DoNotOptimize(
              floatsOnlyDot(frame, width, kHeight, kBuiltInCurves.time(l), y[l]));
        }
      });
    };
    const auto runPlaced = [&] {
      placed += secondsOf([&] {
        for (int l = 0; l < kCurveSamples; ++l) {
          int width = kWidth;
          benchmark::DoNotOptimize(width);
          benchmark::DoNotOptimize(
              frame.placement(width, kHeight).dot(kBuiltInCurves.time(l), y[l], 1));
        }
      });
    };
    if (placedFirst) {
      runPlaced();
      runFloats();
    } else {
      runFloats();
      runPlaced();
    }
    placedFirst = !placedFirst;
  }
  const double calls = static_cast<double>(state.iterations()) * kCurveSamples;
  state.counters["floats_ns"] = 1e9 * floatsOnly / calls;
  state.counters["placed_ns"] = 1e9 * placed / calls;
  state.counters["placed_ratio"] = placed / floatsOnly;
}
BENCHMARK(BM_FramePlacement);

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
const CountingCanvas& viewCalls(View view, int q) {
  static std::map<std::pair<View, int>, CountingCanvas> cache;
  auto [it, added] = cache.try_emplace({view, q});
  if (added) {
    OffscreenSurface surface(it->second, kWidth, kHeight);
    runView(surface, requestFor(view, q, boundsOf(priorBox())));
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
void dataAgainstFloor(benchmark::State& state, TCanvas& canvas, int threads = 0) {
  const int q = static_cast<int>(state.range(0));
  RunRequest request = requestFor(View::Data, q, boundsOf(priorBox()));
  request.threads = threads;
  OffscreenSurface surface(canvas, kWidth, kHeight);
  runAgainstFloor(state, q, [&] { runView(surface, request); });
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
    runView(surface, requestFor(View::Data, q, boundsOf(prior)));
    canvas.flush();
    ok = ok && canvas.ok();
  });
  std::fclose(sink);
  if (!ok) {
    state.SkipWithError("writing the trace failed");
  }
  state.counters["lines"] = static_cast<double>(viewCalls(View::Data, q).lines());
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
    runView(surface, requestFor(View::Data, 1, boundsOf(priorBox())));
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
  const RunRequest request = requestFor(View::Parameters, q, boundsOf(prior));
  double paving = 0;
  double checking = 0;
  Certification last;
  for (auto _ : state) {
    paving += secondsOf([&] { runSivia(PlotFrame(), request, ModeNone, RunOutputs(&record)); });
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
  RunRequest request = requestFor(View::Parameters, 4, boundsOf(priorBox()));
  request.resolution = 0.0005;
  runSivia(PlotFrame(), request, ModeNone, RunOutputs(&record));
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
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  dataAgainstFloor(state, canvas, threads);
}
BENCHMARK(BM_DataRaster)
    ->ArgNames({"q", "threads"})
    ->ArgsProduct({{4}, {1, 2, 4, 8, 15}})
    ->ArgsProduct({{1, 2, 3, 5}, {1, 4, 15}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Where the one-thread data view's time goes, the variants interleaved in
// one process, each iteration in a rotated order: the whole view on the
// raster canvas, the paving alone (no mode: every test, no drawing), the
// floor (the sample arithmetic and the frame's mapping of each dot,
// saturating truncation, as the engine computed them before it took the
// columns once per sample) and a bare loop over the same samples, with
// plain and with saturating truncation.
template <bool kSaturating>
std::int64_t bareLoop(const Paving& paving) {
  const float sx = static_cast<float>(kWidth / 9.0);
  const float ox = static_cast<float>(-static_cast<double>(sx) * -1.0);
  const float sy = static_cast<float>(kHeight / -6.0);
  const float oy = static_cast<float>(-static_cast<double>(sy) * 4.0);
  const auto truncate = [](double v) {
    return kSaturating ? FrameMapping::pixel(v) : static_cast<int>(v);
  };
  std::int64_t sum = 0;
  for (const Paving::Midpoint& m : paving.accepted) {
    const double scale = 1 / std::sqrt(6.283 * m.c2);
    for (int l = 0; l < kCurveSamples; ++l) {
      const double t = l * 0.001;
      const double y = std::exp(((t - m.c1) * (-0.5)) * (t - m.c1) / m.c2) * scale;
      const double p = static_cast<double>(sx) * t + ox;
      const double q = static_cast<double>(sy) * y + oy;
      sum += std::int64_t{truncate(p - 1)} + truncate(q - 1) + truncate(p + 1) + truncate(q + 1);
    }
  }
  return sum;
}

void BM_DataOneThreadBreakdown(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const Paving& p = paving(q);
  const box prior = priorBox();
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRequest oneThread = requestFor(View::Data, q, boundsOf(prior));
  oneThread.threads = 1;
  std::array<double, 5> seconds{};
  const std::array<std::function<void()>, 5> variants = {
      [&] { runView(surface, oneThread); }, [&] { runSivia(PlotFrame(), prior, q, ModeNone); },
      [&] { benchmark::DoNotOptimize(sampleArithmetic(p)); },
      [&] { benchmark::DoNotOptimize(bareLoop<false>(p)); },
      [&] { benchmark::DoNotOptimize(bareLoop<true>(p)); }};
  std::size_t first = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const std::size_t k = (first + i) % variants.size();
      seconds[k] += secondsOf(variants[k]);
    }
    first = (first + 1) % variants.size();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["view_ms"] = 1000 * seconds[0] / n;
  state.counters["paving_ms"] = 1000 * seconds[1] / n;
  state.counters["floor_ms"] = 1000 * seconds[2] / n;
  state.counters["bare_ms"] = 1000 * seconds[3] / n;
  state.counters["bare_saturating_ms"] = 1000 * seconds[4] / n;
  state.counters["view_over_bare"] = seconds[0] / seconds[3];
  state.counters["floor_over_bare"] = seconds[2] / seconds[3];
  state.counters["saturating_over_bare"] = seconds[4] / seconds[3];
  state.counters["drawing_over_floor"] = (seconds[0] - seconds[1]) / seconds[2];
}
BENCHMARK(BM_DataOneThreadBreakdown)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: one Ellipse per sample through the frame, each painted by
// the raster canvas as it comes.
void BM_DataPerCall(benchmark::State& state) {
  PerCallRaster canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  dataAgainstFloor(state, canvas);
  const int q = static_cast<int>(state.range(0));
  state.counters["dots"] = static_cast<double>(viewCalls(View::Data, q).ellipses);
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
  const int threads = static_cast<int>(state.range(1));
  TForm1 form;
  form.setCurveThreads(threads);
  form.show();
  QCoreApplication::processEvents();
  form.Edit1->setText(QString::number(q));
  runAgainstFloor(state, q, [&] {
    form.DataClick(form.Data);
    QCoreApplication::processEvents();
  });
  state.counters["threads"] = CurveOverlay::threadsFor(threads);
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
    runView(surface, requestFor(View::Parameters, q, boundsOf(prior)));
  }
  const Paving& p = paving(q);
  state.counters["tested"] = static_cast<double>(p.tested);
  state.counters["accepted"] = static_cast<double>(p.accepted.size());
  state.counters["rectangles"] = static_cast<double>(viewCalls(View::Parameters, q).rectangles);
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
  const RunRequest nearest = requestFor(View::Parameters, q, boundsOf(prior));
  RunRequest rounded = nearest;
  rounded.rounding = Rounding::Outward;
  double nearestSeconds = 0;
  double outwardSeconds = 0;
  bool outwardFirst = false;
  for (auto _ : state) {
    const auto runNearest = [&] {
      nearestSeconds += secondsOf([&] { runView(surface, nearest); });
    };
    const auto runOutward = [&] {
      outwardSeconds += secondsOf([&] { runView(surface, rounded); });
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

// The built-in run against the document's model written as --model text,
// run through its program with the same rounding to nearest, alternately in
// each iteration (the order swapped every time), on the window's raster:
// "Parameters" (state.range(1) == 0) or "Data" on state.range(2) threads.
void BM_ProgramAgainstBuiltIn(benchmark::State& state) {
  const int q = static_cast<int>(state.range(0));
  const View view = state.range(1) == 0 ? View::Parameters : View::Data;
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRequest builtIn = requestFor(view, q);
  builtIn.threads = static_cast<int>(state.range(2));
  RunRequest program = builtIn;
  Problem own = builtInProblem();
  own.builtIn = false;  // its parts as a problem of one's own: paved by the program
  program.problem = std::make_shared<const Problem>(std::move(own));
  double builtInSeconds = 0;
  double programSeconds = 0;
  bool programFirst = false;
  for (auto _ : state) {
    const auto runBuiltIn = [&] {
      builtInSeconds += secondsOf([&] { runView(surface, builtIn); });
    };
    const auto runProgram = [&] {
      programSeconds += secondsOf([&] { runView(surface, program); });
    };
    if (programFirst) {
      runProgram();
      runBuiltIn();
    } else {
      runBuiltIn();
      runProgram();
    }
    programFirst = !programFirst;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["builtin_ms"] = 1000 * builtInSeconds / n;
  state.counters["program_ms"] = 1000 * programSeconds / n;
  state.counters["program_ratio"] = programSeconds / builtInSeconds;
}
BENCHMARK(BM_ProgramAgainstBuiltIn)
    ->ArgNames({"q", "data", "threads"})
    ->Args({4, 0, 1})
    ->Args({4, 1, 1})
    ->Args({4, 1, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One view with and without a run record, alternately in each iteration (the
// order swapped every time), on the window's raster. The measured time is
// the pair's; the counters give each variant's mean and their ratio.
void recorderCost(benchmark::State& state, View view, int threads = 0) {
  const int q = static_cast<int>(state.range(0));
  RunRequest request = requestFor(view, q, boundsOf(priorBox()));
  request.threads = threads;
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRecord record;
  double plain = 0;
  double recorded = 0;
  bool recordFirst = false;
  for (auto _ : state) {
    const auto runPlain = [&] { plain += secondsOf([&] { runView(surface, request); }); };
    const auto runRecorded = [&] {
      recorded += secondsOf([&] { runView(surface, request, RunOutputs(&record)); });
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
  recorderCost(state, View::Data, 1);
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
