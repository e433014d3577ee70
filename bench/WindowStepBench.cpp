// One step of the window's stepping, forward and back from k tests at
// q = 4 for both views: the history's picture after the new k, the
// window's copy of it, the panel's facts and the repaint with the outline.
// Interleaved with the same steps of a history of the same run on its own,
// so that the counters tell the window's share of a step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "app/Unit1.h"
#include "stepping/StepHistory.h"

namespace {

template <class Do>
double millisecondsOf(Do&& what) {
  const auto start = std::chrono::steady_clock::now();
  what();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_WindowStep(benchmark::State& state) {
  const bool data = state.range(0) == 1;
  TForm1 form;
  form.show();
  QCoreApplication::processEvents();
  form.Edit1->setText(QString::number(state.range(1)));
  // The start key steps the view last run.
  if (data) {
    form.DataClick(form.Data);
  } else {
    form.ParametersClick(form.Parameters);
  }
  emit form.stepping().startRequested();
  StepControls& stepping = form.stepping();
  const std::uint64_t n = stepping.tests();
  // The far end is the dearest: every box or curve of the run.
  const std::array<std::uint64_t, 4> ks = {n / 4, n / 2, 3 * n / 4, n - 2};
  double step = 0;
  double stepMax = 0;
  double picture = 0;
  std::size_t i = 0;
  StepHistory alone(stepping.request());
  for (auto _ : state) {
    const std::uint64_t k = ks[i++ % ks.size()];
    stepping.stepTo(k);
    benchmark::DoNotOptimize(alone.picture(k));
    for (const std::uint64_t to : {k + 1, k}) {
      const double ms = millisecondsOf([&] {
        to > k ? stepping.forward() : stepping.back();
        form.repaint();
      });
      step += ms;
      stepMax = std::max(stepMax, ms);
      picture += millisecondsOf([&] {
        benchmark::DoNotOptimize(alone.picture(to));
        benchmark::DoNotOptimize(alone.next(to));
      });
    }
  }
  const double steps = 2 * static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["step_ms"] = step / steps;
  state.counters["step_max_ms"] = stepMax;
  state.counters["history_ms"] = picture / steps;
  state.counters["window_share_ms"] = (step - picture) / steps;
}
BENCHMARK(BM_WindowStep)
    ->ArgNames({"view", "q"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Iterations(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
