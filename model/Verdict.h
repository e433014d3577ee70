#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "interval/Outward.h"
#include "model/Evaluate.h"
#include "model/Problem.h"
#include "platform/Names.h"

// The inclusion test of a box against a problem's measurements.

// Which outlier counts are feasible: exactly q, or at most q.
enum class Counting : std::uint8_t { Exactly, AtMost };

// The rules' keywords, as the command line, problem files and exports spell
// them, in the order the help lists them.
inline constexpr NameTable<Counting, 2> kRuleNames{{
    {Counting::Exactly, "exactly"},
    {Counting::AtMost, "at-most"},
}};

// The verdict from the counts of measurements that certainly hold
// (nCertain) and that may hold (nPossible), nRequired = n - q of them needed.
[[nodiscard]] constexpr TriBool countVerdict(long long nCertain, long long nPossible,
                                             long long nRequired, Counting rule) noexcept {
  if (rule == Counting::AtMost ? nCertain >= nRequired
                               : nCertain == nRequired && nPossible == nRequired) {
    return TriTrue;
  }
  if (nCertain > nRequired || nPossible < nRequired) {
    return TriFalse;
  }
  return TriMaybe;
}

// A measurement holds at a point of the box when the model is defined there
// and its prediction lies in the measurement: it certainly holds on the box
// when the model is defined on all of it and every prediction is inside;
// it may hold unless the predictions of the part where the model is defined
// all miss. A box is feasible when enough certainly hold, infeasible when
// too few may hold (or, for exactly q, too many certainly hold).
//
// Under NearestArithmetic a measurement is the interval of its nearest
// bounds and "inside" is the paving's own test, so the built-in model gives
// the paving's verdicts. Under OutwardArithmetic a prediction certainly lies
// inside when it lies within every interval the decimal bounds may denote,
// and certainly misses when it misses all of them (outward::inside).
template <class Arithmetic>
class ModelTest {
 public:
  ModelTest(const Problem& problem, long long q, Counting rule);

  [[nodiscard]] TriBool operator()(const Interval& p1, const Interval& p2) noexcept;
  [[nodiscard]] TriBool operator()(const box& x) noexcept { return (*this)(x.item(1), x.item(2)); }

  // The same test, telling visit(k, prediction, certain, possible) how
  // measurement k (from 0) counted: what an explanation of the verdict
  // reads, so that it cannot disagree with the test.
  template <class Visit>
  [[nodiscard]] TriBool check(const Interval& p1, const Interval& p2, Visit&& visit) noexcept;

  // Measurement k (from 0) as the test reads it: its time, and the lowest
  // and highest bound it may have.
  [[nodiscard]] const Interval& time(std::size_t k) const noexcept { return measurements_[k].t; }
  [[nodiscard]] double lowest(std::size_t k) const noexcept { return measurements_[k].lower.inf(); }
  [[nodiscard]] double highest(std::size_t k) const noexcept {
    return measurements_[k].upper.sup();
  }
  [[nodiscard]] long long required() const noexcept { return nRequired_; }

  // The enclosure of the prediction at measurement k (from 0) over the box.
  [[nodiscard]] Prediction prediction(const Interval& p1, const Interval& p2, std::size_t k);

  // How many boxes this test has evaluated the program on.
  [[nodiscard]] std::size_t evaluations() const noexcept { return evaluations_; }

 private:
  struct Prepared {
    Interval t;
    Interval lower;  // nearest: the measurement; outward: its lower bound's enclosure
    Interval upper;  // outward: its upper bound's enclosure
  };

  IntervalEvaluator<Arithmetic> evaluator_;
  std::vector<Prepared> measurements_;
  long long nRequired_;
  Counting rule_;
  std::size_t evaluations_ = 0;
};

template <class Arithmetic>
template <class Visit>
TriBool ModelTest<Arithmetic>::check(const Interval& p1, const Interval& p2,
                                     Visit&& visit) noexcept {
  ++evaluations_;
  evaluator_.load(p1, p2);
  long long nCertain = 0;
  long long nPossible = 0;
  for (std::size_t k = 0; k < measurements_.size(); ++k) {
    const Prepared& m = measurements_[k];
    const Prediction y = evaluator_.at(m.t);
    TriBool v;
    if constexpr (std::is_same_v<Arithmetic, NearestArithmetic>) {
      v = inside(y.value, m.lower);  // the paving's own test
    } else {
      v = outward::inside(y.value, m.lower, m.upper);
    }
    // Where the model is undefined nothing holds: certain only if defined
    // on the whole box.
    const bool certain = v == TriTrue && y.total;
    const bool possible = v != TriFalse;
    nCertain += certain ? 1 : 0;
    nPossible += possible ? 1 : 0;
    visit(k, y, certain, possible);
  }
  return countVerdict(nCertain, nPossible, nRequired_, rule_);
}

extern template class ModelTest<NearestArithmetic>;
extern template class ModelTest<OutwardArithmetic>;
