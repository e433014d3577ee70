#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "estimator/RunRecord.h"
#include "interval/Interval.h"

// How the rigorous check answered a test that decided its box.
enum class Check : unsigned char {
  Confirmed,    // the same verdict
  Undecided,    // TriMaybe: rounding to nearest may have decided it wrongly
  Contradicted  // the opposite verdict: rounding to nearest decided it wrongly
};

struct CheckCounts {
  std::size_t confirmed = 0;
  std::size_t undecided = 0;
  std::size_t contradicted = 0;
  [[nodiscard]] std::size_t total() const { return confirmed + undecided + contradicted; }
};

struct Certification {
  std::vector<Check> decisions;  // one per decision of the record, in its order
  // One per box of the record: its worst decision; Confirmed, vacuously,
  // for a boundary box, which has no deciding test.
  std::vector<Check> boxes;
  CheckCounts feasible;    // the tests that answered TriTrue
  CheckCounts infeasible;  // the tests that answered TriFalse
  int precisionBits = 0;
  double seconds = 0;
  [[nodiscard]] bool allConfirmed() const {
    return feasible.confirmed == feasible.total() && infeasible.confirmed == infeasible.total();
  }
};

// "confirmed", "undecided" or "contradicted".
[[nodiscard]] const char* checkName(Check check);

// A decided box whose verdict the check did not confirm (certification.boxes
// holds the check of each box): undecided, as far as a guarantee goes.
[[nodiscard]] inline bool isUnconfirmed(const SettledBox& box, Check check) noexcept {
  return box.cls != BoxClass::Boundary && check != Check::Confirmed;
}

// A feasible test whose verdict the check did not confirm (certification.
// decisions holds the check of each decision): in the data view, its curve.
[[nodiscard]] inline bool isUnconfirmedCurve(const Decision& decision, Check check) noexcept {
  return decision.verdict == TriTrue && check != Check::Confirmed;
}

// 53 bits: the doubles' own precision, so that a verdict fails only when
// outward rounding of the same operations, or the exact constants, move a
// bound across a measurement's.
inline constexpr int kCertifyPrecision = 53;

// Told how many of the record's decisions are checked so far, of how many:
// every kCertifyProgressDecisions decisions and once at the end.
using CertifyProgress = std::function<void(std::size_t checked, std::size_t total)>;
inline constexpr std::size_t kCertifyProgressDecisions = 1024;

// Re-checks every decision of the record with rigorous interval arithmetic:
// the paving rounds every bound to nearest; here every operation of the
// record's problem's model, in the same order, is rounded outward (MPFI),
// and its measurement bounds and constants are enclosed as the decimal
// numbers they are written as, not as their nearest doubles. Qt-free.
[[nodiscard]] Certification certify(const RunRecord& record, const CertifyProgress& progress = {});
