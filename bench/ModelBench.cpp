// The built-in inclusion test against the same model run as a program, on
// every box that a "Parameters" run at q = 4 tests. Run the variants
// interleaved:
//   sivia-bench --benchmark_filter='BM_Model(Test|Curve)' --benchmark_repetitions=10
//               --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <vector>

#include "estimator/BuiltInTest.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "interval/Box.h"
#include "model/Evaluate.h"
#include "model/Problem.h"
#include "model/Verdict.h"

namespace {

constexpr int kOutliers = 4;

// The boxes the paving tests, in its order; leaves the run's state (the
// measurements, q, mode 0) for testBox.
std::vector<box> testedBoxes() {
  box prior(2, true);
  setPrior(prior);
  runSivia(PlotFrame(), prior, kOutliers, 0);
  std::vector<box> boxes;
  std::vector<box> stack = {prior};
  while (!stack.empty()) {
    box x = stack.back();
    stack.pop_back();
    if (x.maxWidth() < kResolution) {
      continue;
    }
    boxes.push_back(x);
    if (testBox(x) == TriMaybe) {
      box left(2, true);
      box right(2, true);
      bisect(x, left, right);
      stack.push_back(right);
      stack.push_back(left);
    }
  }
  return boxes;
}

enum Variant { BuiltIn, ProgramNearest, BuiltInOutward, ProgramOutward };

template <class Test>
void runOver(benchmark::State& state, const std::vector<box>& boxes, Test& test) {
  for (auto _ : state) {
    int feasible = 0;
    for (const box& x : boxes) {
      feasible += test(x) == TriTrue ? 1 : 0;
    }
    benchmark::DoNotOptimize(feasible);
  }
}

void BM_ModelTest(benchmark::State& state) {
  const std::vector<box> boxes = testedBoxes();
  const Problem problem = builtInProblem();
  switch (state.range(0)) {
    case BuiltIn: {
      state.SetLabel("built-in testBox");
      auto test = [](const box& x) { return testBox(x); };
      runOver(state, boxes, test);
      break;
    }
    case ProgramNearest: {
      state.SetLabel("program, nearest");
      ModelTest<NearestArithmetic> test(problem, kOutliers, Counting::Exactly);
      runOver(state, boxes, test);
      break;
    }
    case BuiltInOutward: {
      state.SetLabel("built-in testBoxOutward");
      auto test = [](const box& x) { return testBoxOutward(x); };
      runOver(state, boxes, test);
      break;
    }
    default: {
      state.SetLabel("program, outward");
      ModelTest<OutwardArithmetic> test(problem, kOutliers, Counting::Exactly);
      runOver(state, boxes, test);
      break;
    }
  }
  state.counters["boxes"] = static_cast<double>(boxes.size());
  // Seconds per box, printed with its prefix ("380ns").
  state.counters["per_box"] = benchmark::Counter(
      static_cast<double>(boxes.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelTest)->DenseRange(BuiltIn, ProgramOutward)->Unit(benchmark::kMicrosecond);

// The curve of a data view: the built-in sample arithmetic against the
// program in doubles, per sample and a block of samples at a time, over the
// 10 001 samples of 64 parameter vectors.
void BM_ModelCurve(benchmark::State& state) {
  const Problem problem = builtInProblem();
  DoubleEvaluator doubles(problem.model);
  std::vector<double> t(kCurveSamples);
  for (int l = 0; l < kCurveSamples; ++l) {
    t[l] = kBuiltInCurves.time(l);
  }
  std::vector<double> y(t.size());
  constexpr int kCurves = 64;
  const char* const labels[] = {"built-in curves", "program, per sample", "program, blocks"};
  state.SetLabel(labels[state.range(0)]);
  for (auto _ : state) {
    double sum = 0;
    for (int c = 0; c < kCurves; ++c) {
      const double c1 = -2 + 10.0 * c / kCurves;
      const double c2 = 0.01 + 3.0 * c / kCurves;
      if (state.range(0) == 0) {
        kBuiltInCurves.values(c1, c2, 0, kCurveSamples, y.data());
        for (const double v : y) {
          sum += v;
        }
      } else if (state.range(0) == 1) {
        doubles.load(c1, c2);
        for (int l = 0; l < kCurveSamples; ++l) {
          sum += doubles.at(t[l]);
        }
      } else {
        doubles.load(c1, c2);
        doubles.curve(t.data(), y.data(), y.size());
        for (const double v : y) {
          sum += v;
        }
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_sample"] = benchmark::Counter(
      static_cast<double>(kCurves) * kCurveSamples * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelCurve)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
