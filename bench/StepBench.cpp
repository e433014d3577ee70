// The picture after k tests for stepping, at q = 4 on the raster canvas at
// the window's size: redrawn from the whole run's record and step index
// (no test), against the run stopped after k tests (every test up to k
// again), interleaved in one process over the same ks; with the memory of
// the record and the index that the redrawing keeps.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include <QImage>

#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

template <class Draw>
double millisecondsOf(Draw&& draw) {
  const auto start = std::chrono::steady_clock::now();
  draw();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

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
  double redraw = 0;
  double redrawMax = 0;
  double rerun = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t k = ks[i++ % ks.size()];
    const double r = millisecondsOf([&] { redrawView(surface, request, whole, index, k); });
    redraw += r;
    redrawMax = std::max(redrawMax, r);
    RunRequest stopped = request;
    stopped.stopAfter = k;
    rerun += millisecondsOf([&] { runView(surface, stopped); });
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["redraw_ms"] = redraw / iterations;
  state.counters["redraw_max_ms"] = redrawMax;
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

}  // namespace
