#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "estimator/DataWorld.h"
#include "estimator/Request.h"
#include "estimator/Verdict.h"
#include "interval/Arithmetic.h"
#include "interval/Box.h"
#include "interval/Interval.h"
#include "interval/Outward.h"
#include "model/Evaluate.h"
#include "model/Problem.h"
#include "model/Rounding.h"
#include "model/Verdict.h"

// The built-in problem's evaluators written out by hand, behind the
// interfaces of every problem's: its inclusion test behind ModelTest's, its
// curves behind CurveFamily. A run takes them for the built-in problem alone
// (Problem::builtIn); they are faster than the program and give its bits.
//
// Why it gives the program's bits: the program of kBuiltInModel,
// (1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2), performs exactly these
// interval operations on exactly these operands in this order, the part
// that does not read t once per box; 6.283 and -0.5 enter as the program's
// constants do (their nearest doubles, or 6.283 enclosed from its text;
// -0.5 and 1 are doubles). The measurements are read from the problem as
// ModelTest reads them. So on every box the predictions and the verdicts
// are the program's, bit for bit (tests/model/BuiltInTest.cpp checks it on
// random boxes of every scale). One difference is kept on purpose: where
// p2 <= 0, which no built-in prior reaches, the program calls the model
// undefined and this test counts the intervals as they come, as testBox
// always has.
template <class Arithmetic>
class BuiltInTest {
 public:
  static constexpr std::size_t kMeasurements = 6;

  // Against the built-in problem's measurements, taken at t = 1..6.
  BuiltInTest(const Problem& problem, long long q, Counting rule) noexcept
      : nRequired_(static_cast<long long>(kMeasurements) - q), rule_(rule) {
    for (std::size_t k = 0; k < kMeasurements; ++k) {
      const Measurement& m = problem.measurements[k];
      if constexpr (kNearest) {
        lower_[k] = Interval(m.lower.nearest, m.upper.nearest);
        upper_[k] = lower_[k];
      } else {
        lower_[k] = outward::enclose(m.lower.text);
        upper_[k] = outward::enclose(m.upper.text);
      }
    }
  }

  // Against data, measurement k (from 1) taken at time k: testBox's.
  BuiltInTest(const box& data, long long q,
              Counting rule) noexcept requires std::is_same_v<Arithmetic, NearestArithmetic>
      : nRequired_(static_cast<long long>(kMeasurements) - q), rule_(rule) {
    for (std::size_t k = 0; k < kMeasurements; ++k) {
      lower_[k] = data.item(static_cast<int>(k) + 1);
      upper_[k] = lower_[k];
    }
  }

  [[nodiscard]] TriBool operator()(const box& x) noexcept {
    return check(x.item(1), x.item(2), [](std::size_t, const Prediction&, bool, bool) {});
  }

  // ModelTest::check: visit(k, prediction, certain, possible) for each
  // measurement k (from 0) as it is counted.
  template <class Visit>
  [[nodiscard]] TriBool check(const Interval& p1, const Interval& p2, Visit&& visit) noexcept {
    const Interval r = scale(p2);
    long long nCertain = 0;
    long long nPossible = 0;
    for (std::size_t k = 0; k < kMeasurements; ++k) {
      const Interval y = at(p1, p2, r, k);
      TriBool v;
      if constexpr (kNearest) {
        v = inside(y, lower_[k]);
      } else {
        v = outward::inside(y, lower_[k], upper_[k]);
      }
      const bool certain = v == TriTrue;
      const bool possible = v != TriFalse;
      nCertain += certain ? 1 : 0;
      nPossible += possible ? 1 : 0;
      visit(k, Prediction{y, true}, certain, possible);
    }
    return countVerdict(nCertain, nPossible, nRequired_, rule_);
  }

  [[nodiscard]] double lowest(std::size_t k) const noexcept { return lower_[k].inf(); }
  [[nodiscard]] double highest(std::size_t k) const noexcept { return upper_[k].sup(); }
  [[nodiscard]] long long required() const noexcept { return nRequired_; }

  // The enclosure of the prediction at measurement k (from 0) over the box.
  [[nodiscard]] Interval prediction(const Interval& p1, const Interval& p2, std::size_t k) {
    return at(p1, p2, scale(p2), k);
  }

  // The program is evaluated on no box.
  [[nodiscard]] std::size_t evaluations() const noexcept { return 0; }

 private:
  static constexpr bool kNearest = std::is_same_v<Arithmetic, NearestArithmetic>;

  // 1 / sqrt(6.283 p2), which does not depend on t.
  [[nodiscard]] static Interval scale(const Interval& p2) noexcept {
    if constexpr (kNearest) {
      return Interval(1.0) / sqrt(Interval(6.283) * p2);
    } else {
      static const Interval twoPi = outward::enclose("6.283");
      return outward::div(Interval(1.0), outward::sqrt(outward::mul(twoPi, p2)));
    }
  }

  // The prediction at t = k + 1, r being scale(p2); the operand order is
  // binding, since interval arithmetic is neither associative nor symmetric
  // in its special cases.
  [[nodiscard]] static Interval at(const Interval& p1, const Interval& p2, const Interval& r,
                                   std::size_t k) noexcept {
    const Interval t(static_cast<double>(k + 1));
    if constexpr (kNearest) {
      return r * exp(Interval(-0.5) * sqr(t - p1) / p2);
    } else {
      const Interval m = outward::mul(Interval(-0.5), outward::sqr(outward::sub(t, p1)));
      return outward::mul(r, outward::exp(outward::div(m, p2)));
    }
  }

  std::array<Interval, kMeasurements> lower_{};  // nearest: the measurement
  std::array<Interval, kMeasurements> upper_{};  // outward: its upper bound's enclosure
  long long nRequired_;
  Counting rule_;
};

// f(test) with the inclusion test of a run of problem with q outliers under
// rule and rounding: the built-in problem's fast test, any other's program.
template <class F>
decltype(auto) withRunTest(const Problem& problem, long long q, Rule rule, Rounding rounding,
                           F&& f) {
  const Counting counting = countingOf(rule);
  const auto with = [&](auto arithmetic) -> decltype(auto) {
    using Arithmetic = decltype(arithmetic);
    if (problem.builtIn) {
      BuiltInTest<Arithmetic> test(problem, q, counting);
      return f(test);
    }
    ModelTest<Arithmetic> test(problem, q, counting);
    return f(test);
  };
  return rounding == Rounding::Outward ? with(OutwardArithmetic{}) : with(NearestArithmetic{});
}

// The built-in problem's curves in doubles, at the built-in world's samples.
//
// Why they are ProblemCurves' bits: the built-in world samples t = 0 +
// l * 0.001, which is l * 0.001; the program computes
// (1/sqrt(6.283*c2)) * exp((-0.5*sqr(t-c1))/c2), and on the built-in priors
// (|p1|, p2 at most 1e6) -0.5 * (d * d) is (d * -0.5) * d exactly, a power
// of two scaling either product; 1 / sqrt(6.283 c2) is the same double for
// every sample. tests/model/BuiltInTest.cpp compares the two sample for
// sample.
class BuiltInCurves final : public CurveFamily {
 public:
  [[nodiscard]] int samples() const noexcept override { return kCurveSamples; }
  [[nodiscard]] double time(int l) const noexcept override { return l * 0.001; }
  void values(double c1, double c2, int first, int end, double* y) const noexcept override {
    const double scale = 1 / std::sqrt(6.283 * c2);
    for (int l = first; l < end; ++l) {
      const double t = time(l);
      *y++ = std::exp(((t - c1) * -0.5) * (t - c1) / c2) * scale;
    }
  }
};

// The one instance: it holds no state, so any number of threads share it.
inline constexpr BuiltInCurves kBuiltInCurves{};

// The curves of problem's model in its data world: the built-in ones, or a
// problem's made into own with that many evaluators.
[[nodiscard]] inline const CurveFamily& curvesOf(const Problem& problem,
                                                 std::optional<ProblemCurves>& own,
                                                 int evaluators = 1) {
  if (problem.builtIn) {
    return kBuiltInCurves;
  }
  own.emplace(problem.model, dataWorldOf(problem), evaluators);
  return *own;
}
