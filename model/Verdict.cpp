#include "model/Verdict.h"

#include <type_traits>

template <class Arithmetic>
ModelTest<Arithmetic>::ModelTest(const Problem& problem, long long q, Counting rule)
    : evaluator_(problem.model),
      nRequired_(static_cast<long long>(problem.measurements.size()) - q),
      rule_(rule) {
  measurements_.reserve(problem.measurements.size());
  for (const Measurement& m : problem.measurements) {
    if constexpr (std::is_same_v<Arithmetic, NearestArithmetic>) {
      const Interval measured(m.lower.nearest, m.upper.nearest);
      measurements_.push_back({Arithmetic::constant(m.t), measured, measured});
    } else {
      Prepared p{Arithmetic::constant(m.t), Interval(m.lower.up, m.upper.down),
                 Interval(m.lower.down, m.upper.up)};
      if (!(m.lower.up <= m.upper.down)) {
        p.inner.setEmpty(true);  // bounds too close to tell apart: nothing certainly inside
      }
      measurements_.push_back(p);
    }
  }
}

namespace {

// Whether a prediction certainly holds (2), may hold (1) or certainly does
// not (0).
int holds(Prediction y, const Interval& inner, const Interval& outer, bool nearest) {
  if (nearest) {
    // The paving's test: inner and outer are the same interval.
    const TriBool v = inside(y.value, outer);
    return v == TriTrue ? (y.total ? 2 : 1) : v == TriMaybe ? 1 : 0;
  }
  if (y.value.empty()) {
    return 0;
  }
  const double lo = y.value.inf();
  const double hi = y.value.sup();
  if (hi < outer.inf() || lo > outer.sup()) {
    return 0;
  }
  const bool within = !inner.empty() && lo >= inner.inf() && hi <= inner.sup();
  return within && y.total ? 2 : 1;
}

}  // namespace

template <class Arithmetic>
TriBool ModelTest<Arithmetic>::operator()(const Interval& p1, const Interval& p2) noexcept {
  constexpr bool kNearest = std::is_same_v<Arithmetic, NearestArithmetic>;
  ++evaluations_;
  evaluator_.load(p1, p2);
  long long nCertain = 0;
  long long nPossible = 0;
  for (const Prepared& m : measurements_) {
    const int h = holds(evaluator_.at(m.t), m.inner, m.outer, kNearest);
    nCertain += h == 2 ? 1 : 0;
    nPossible += h != 0 ? 1 : 0;
  }
  return countVerdict(nCertain, nPossible, nRequired_, rule_);
}

template <class Arithmetic>
Prediction ModelTest<Arithmetic>::prediction(const Interval& p1, const Interval& p2,
                                             std::size_t k) {
  evaluator_.load(p1, p2);
  return evaluator_.at(measurements_[k].t);
}

template class ModelTest<NearestArithmetic>;
template class ModelTest<OutwardArithmetic>;
