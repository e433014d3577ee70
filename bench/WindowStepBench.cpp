// One step of the window's stepping, forward and back from k tests at
// q = 4 for both views: the history's picture after the new k, the
// window's copy of it, the panel's facts and the repaint with the outline.
// Interleaved with the same steps of a history of the same run on its own,
// so that the counters tell the window's share of a step.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <cstdint>

#include "app/Unit1.h"
#include "bench/Timing.h"
#include "stepping/StepHistory.h"

namespace {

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
  Timing step;
  double picture = 0;
  std::size_t i = 0;
  StepHistory alone(stepping.request());
  for (auto _ : state) {
    const std::uint64_t k = ks[i++ % ks.size()];
    stepping.stepTo(k);
    benchmark::DoNotOptimize(alone.picture(k));
    for (const std::uint64_t to : {k + 1, k}) {
      step.add(millisecondsOf([&] {
        to > k ? stepping.forward() : stepping.back();
        form.repaint();
      }));
      picture += millisecondsOf([&] {
        benchmark::DoNotOptimize(alone.picture(to));
        benchmark::DoNotOptimize(alone.next(to));
      });
    }
  }
  const double steps = 2 * static_cast<double>(state.iterations());
  state.counters["tests"] = static_cast<double>(n);
  state.counters["step_ms"] = step.total / steps;
  state.counters["step_max_ms"] = step.worst;
  state.counters["history_ms"] = picture / steps;
  state.counters["window_share_ms"] = (step.total - picture) / steps;
}
BENCHMARK(BM_WindowStep)
    ->ArgNames({"view", "q"})
    ->Args({0, 4})
    ->Args({1, 4})
    ->Iterations(12)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
