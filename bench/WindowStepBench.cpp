// One step of the window's stepping, forward and back from k tests at
// q = 4 for both views: the history's picture after the new k, the
// window's copy of it, the panel's facts and the repaint with the outline.
// Interleaved with the history's picture alone, so that the counters tell
// the window's own share of a step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>

#include "app/Unit1.h"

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
  for (auto _ : state) {
    stepping.stepTo(ks[i++ % ks.size()]);
    for (const bool forward : {true, false}) {
      const double ms = millisecondsOf([&] {
        forward ? stepping.forward() : stepping.back();
        form.repaint();
      });
      step += ms;
      stepMax = std::max(stepMax, ms);
      picture += millisecondsOf([&] { benchmark::DoNotOptimize(stepping.picture()); });
    }
  }
  const double steps = 2 * static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["step_ms"] = step / steps;
  state.counters["step_max_ms"] = stepMax;
  state.counters["picture_ms"] = picture / steps;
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
