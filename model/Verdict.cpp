/*
 * Turns a problem's decimal measurements into intervals once, at construction, so that testing a
 * box only loads its parameters and compares predictions.
 */
#include "model/Verdict.h"

template <class Arithmetic>
ModelTest<Arithmetic>::ModelTest(const Problem& problem, long long q, Counting rule)
    : evaluator_(problem.model),
      nRequired_(static_cast<long long>(problem.measurements.size()) - q),
      rule_(rule) {
  measurements_.reserve(problem.measurements.size());
  for (const Measurement& m : problem.measurements) {
    if constexpr (std::is_same_v<Arithmetic, NearestArithmetic>) {
      // Stored as both bounds, so that check() can test against lower alone while highest() still
      // reads upper.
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
  return check(p1, p2, [](std::size_t, const Prediction&, bool, bool) {});
}

template <class Arithmetic>
Prediction ModelTest<Arithmetic>::prediction(const Interval& p1, const Interval& p2,
                                             std::size_t k) {
  // Loads the box before at() reads it; unlike check(), this leaves evaluations() unchanged.
  evaluator_.load(p1, p2);
  return evaluator_.at(measurements_[k].t);
}

// The header declares these two instantiations extern, so the members defined here must be
// instantiated here for other files to link.
template class ModelTest<NearestArithmetic>;
template class ModelTest<OutwardArithmetic>;
