#pragma once

#include <cstddef>
#include <cstdint>

#include "estimator/RunRecord.h"
#include "interval/Box.h"
#include "interval/Interval.h"

// What the paver reports as it tests, bisects and settles, in the order it
// happens; it draws nothing and keeps nothing itself. The record, the step
// index, the progress, the painter and the curves all listen here, so a run
// keeps only what its sinks keep.
class PavingSink {
 public:
  // Test n (from 0) of x, depth bisections below the prior, is about to start.
  virtual void testing(std::uint64_t n, const box& x, int depth);
  // The test of x answered v; TriMaybe: x is bisected next. A deciding test
  // is decision number `decision` (from 0) of the run, in test order.
  virtual void tested(const box& x, int depth, TriBool v, std::size_t decision);
  // x is settled as cls, in the order the parameter view paints: a box
  // below the resolution or too narrow to split when it is reached (no
  // decisions), a decided half when its parent's paving ends, the whole
  // prior decided at once after the paving. Its deciding tests are the
  // decisions [firstDecision, endDecision).
  virtual void settled(const box& x, BoxClass cls, int depth, bool wholePrior,
                       std::size_t firstDecision, std::size_t endDecision);

 protected:
  PavingSink() = default;
  PavingSink(const PavingSink&) = default;
  PavingSink& operator=(const PavingSink&) = default;
  ~PavingSink() = default;
};

inline void PavingSink::testing(std::uint64_t, const box&, int) {}
inline void PavingSink::tested(const box&, int, TriBool, std::size_t) {}
inline void PavingSink::settled(const box&, BoxClass, int, bool, std::size_t, std::size_t) {}
