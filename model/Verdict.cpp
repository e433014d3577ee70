/*
 * Measurements are converted once, at construction, to intervals of the chosen arithmetic. Each
 * test then loads a box, predicts at every measurement and reduces the outcomes to two counts for
 * countVerdict. Calls change the evaluator and the counter, so threads must not share one object
 * unlocked.
 */
#include "model/Verdict.h"

#include <type_traits>

#include "interval/Outward.h"

template <class Arithmetic>
ModelTest<Arithmetic>::ModelTest(const Problem& problem, long long q, Counting rule)
    : evaluator_(problem.model),
      nRequired_(static_cast<long long>(problem.measurements.size()) - q),
      rule_(rule) {
  measurements_.reserve(problem.measurements.size());
  for (const Measurement& m : problem.measurements) {
    if constexpr (std::is_same_v<Arithmetic, NearestArithmetic>) {
      // One interval holds both bounds; it is stored twice, but the nearest test reads only lower.
      const Interval measured(m.lower.nearest, m.upper.nearest);
      measurements_.push_back({Arithmetic::constant(m.t), measured, measured});
    } else {
      measurements_.push_back({Arithmetic::constant(m.t), Arithmetic::constant(m.lower),
                               Arithmetic::constant(m.upper)});
    }
  }
}

template <class Arithmetic>
TriBool ModelTest<Arithmetic>::operator()(const Interval& p1, const Interval& p2) noexcept {
  ++evaluations_;
  evaluator_.load(p1, p2);
  long long nCertain = 0;
  long long nPossible = 0;
  for (const Prepared& m : measurements_) {
    const Prediction y = evaluator_.at(m.t);
    TriBool v;
    if constexpr (std::is_same_v<Arithmetic, NearestArithmetic>) {
      v = inside(y.value, m.lower);  // the paving's own test
    } else {
      v = outward::inside(y.value, m.lower, m.upper);
    }
    // Where the model is undefined nothing holds: certain only if defined
    // on the whole box.
    nCertain += v == TriTrue && y.total ? 1 : 0;
    nPossible += v != TriFalse ? 1 : 0;
  }
  // With 10 measurements and q = 2, 8 are required: 8 certain and 9 possible give TriTrue for
  // AtMost but TriMaybe for Exactly.
  return countVerdict(nCertain, nPossible, nRequired_, rule_);
}

// Not counted in evaluations(); k is unchecked and must be below the number of measurements.
template <class Arithmetic>
Prediction ModelTest<Arithmetic>::prediction(const Interval& p1, const Interval& p2,
                                             std::size_t k) {
  evaluator_.load(p1, p2);
  return evaluator_.at(measurements_[k].t);
}

template class ModelTest<NearestArithmetic>;
template class ModelTest<OutwardArithmetic>;
