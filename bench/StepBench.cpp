// The picture after k tests for stepping, at q = 4 on the raster canvas at
// the window's size: redrawn from the whole run's record and step index
// (no test), against the run stopped after k tests (every test up to k
// again), interleaved in one process over the same ks; with the memory of
// the record and the index that the redrawing keeps.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QImage>

#include "bench/Timing.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "stepping/StepHistory.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

void BM_StepPicture(benchmark::State& state) {
  const View view = state.range(0) == 0 ? View::Parameters : View::Data;
  const RunRequest request = requestFor(view, static_cast<int>(state.range(1)));
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  RunRecord whole;
  StepIndex index;
  runView(surface, request, indexingInto(whole, index));
  const std::uint64_t n = index.tests();
  // The far end is the dearest to redraw: every box or curve of the run.
  const std::array<std::uint64_t, 5> ks = {n / 4, n / 2, 3 * n / 4, n - 1, n};
  Timing redraw;
  double rerun = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t k = ks[i++ % ks.size()];
    redraw.add(millisecondsOf([&] { redrawView(surface, request, whole, index, k); }));
    RunRequest stopped = request;
    stopped.stopAfter = k;
    rerun += millisecondsOf([&] { runView(surface, stopped); });
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["redraw_ms"] = redraw.total / iterations;
  state.counters["redraw_max_ms"] = redraw.worst;
  state.counters["rerun_ms"] = rerun / iterations;
  const double recordBytes = static_cast<double>(whole.boxes.capacity() * sizeof(SettledBox) +
                                                 whole.decisions.capacity() * sizeof(Decision));
  state.counters["record_mib"] = recordBytes / (1 << 20);
  state.counters["index_mib"] = static_cast<double>(index.bytes()) / (1 << 20);
}
BENCHMARK(BM_StepPicture)
    ->ArgNames({"view", "q"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// One step of the step history, forward (from the picture after k tests
// to k + 1) and back (from k + 1 to k), against drawing the picture after
// k + 1 tests from the start (redrawView) and against the run stopped
// after k + 1 tests, interleaved over the same ks: the start, each side of
// a few checkpoints (one short of one is the dearest step back: the
// checkpoint before it and all the drawing up to it), a quarter, half,
// three quarters of the run and its end. Counters in milliseconds; the
// history's memory in MiB, and the time to build it.
void BM_StepHistory(benchmark::State& state) {
  const View view = state.range(0) == 0 ? View::Parameters : View::Data;
  const RunRequest request = requestFor(view, static_cast<int>(state.range(1)));
  std::optional<StepHistory> built;
  const double buildMs = millisecondsOf([&] { built.emplace(request); });
  StepHistory& history = *built;
  const std::uint64_t n = history.tests();
  const std::vector<std::uint64_t> kept = history.checkpoints();
  std::vector<std::uint64_t> ks = {0, n / 4, n / 2, 3 * n / 4, n - 1};
  for (const std::size_t i : {std::size_t{1}, kept.size() / 2, kept.size() - 1}) {
    if (i < kept.size() && i > 0) {
      ks.push_back(kept[i] - 1);
      ks.push_back(kept[i]);
    }
  }
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  Timing forward;
  Timing back;
  Timing redraw;
  Timing rerun;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t k = ks[i++ % ks.size()];
    // Elsewhere first, so that the step does not start where the last one
    // left.
    benchmark::DoNotOptimize(history.picture(k == 0 ? n : 0));
    benchmark::DoNotOptimize(history.picture(k));
    forward.add(millisecondsOf([&] { benchmark::DoNotOptimize(history.picture(k + 1)); }));
    back.add(millisecondsOf([&] { benchmark::DoNotOptimize(history.picture(k)); }));
    redraw.add(millisecondsOf(
        [&] { redrawView(surface, request, history.record(), history.index(), k + 1); }));
    RunRequest stopped = request;
    stopped.stopAfter = k + 1;
    rerun.add(millisecondsOf([&] { runView(surface, stopped); }));
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["checkpoints"] = static_cast<double>(kept.size());
  state.counters["build_ms"] = buildMs;
  state.counters["forward_ms"] = forward.total / iterations;
  state.counters["forward_max_ms"] = forward.worst;
  state.counters["back_ms"] = back.total / iterations;
  state.counters["back_max_ms"] = back.worst;
  state.counters["redraw_ms"] = redraw.total / iterations;
  state.counters["redraw_max_ms"] = redraw.worst;
  state.counters["rerun_ms"] = rerun.total / iterations;
  state.counters["rerun_max_ms"] = rerun.worst;
  // How many times the step back beats each way of drawing the same picture.
  state.counters["redraw_per_back"] = redraw.total / back.total;
  state.counters["rerun_per_back"] = rerun.total / back.total;
  state.counters["history_mib"] = static_cast<double>(history.bytes()) / (1 << 20);
}
BENCHMARK(BM_StepHistory)
    ->ArgNames({"view", "q"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Iterations(22)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The drawing of a step in the data view, a few curves, on the calling
// thread alone against the default curve threads, interleaved over spans
// of that many curves along the run: where starting the threads stops
// paying (the history draws fewer than 16 curves on one thread).
void BM_StepCurveThreads(benchmark::State& state) {
  const auto curves = static_cast<std::size_t>(state.range(0));
  const RunRequest request = requestFor(View::Data, 4);
  RunRequest oneThread = request;
  oneThread.threads = 1;
  const StepHistory history(request);
  const RunRecord& whole = history.record();
  const StepIndex& index = history.index();
  const std::uint64_t n = index.tests();
  // From k, the first test after which `curves` more are drawn.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
  for (std::uint64_t start = n / 8; start < n && spans.size() < 7; start += n / 8) {
    std::size_t drawn = 0;
    std::uint64_t end = start;
    while (end < n && drawn < curves) {
      const std::size_t first = index.decisionsBefore[end];
      const std::size_t last =
          end + 1 < n ? index.decisionsBefore[end + 1] : whole.decisions.size();
      for (std::size_t d = first; d < last; ++d) {
        drawn += whole.decisions[d].verdict == TriTrue ? 1 : 0;
      }
      ++end;
    }
    if (drawn == curves) {
      spans.emplace_back(start, end);
    }
  }
  if (spans.empty()) {
    state.SkipWithError("no span of that many curves");
    return;
  }
  RasterCanvas canvas(QImage(kWidth, kHeight, QImage::Format_RGB32));
  OffscreenSurface surface(canvas, kWidth, kHeight);
  Timing one;
  Timing threads;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [from, to] = spans[i++ % spans.size()];
    one.add(millisecondsOf([&] { redrawViewOnward(surface, oneThread, whole, index, from, to); }));
    threads.add(
        millisecondsOf([&] { redrawViewOnward(surface, request, whole, index, from, to); }));
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["one_thread_ms"] = one.total / iterations;
  state.counters["one_thread_max_ms"] = one.worst;
  state.counters["threads_ms"] = threads.total / iterations;
  state.counters["threads_max_ms"] = threads.worst;
  state.counters["threads_per_one"] = threads.total / one.total;
}
BENCHMARK(BM_StepCurveThreads)
    ->ArgName("curves")
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(70)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
