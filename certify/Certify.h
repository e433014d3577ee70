#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "estimator/BuiltInModel.h"
#include "estimator/RunRecord.h"
#include "interval/Interval.h"

// The measurements the check encloses, measurement k taken at time k, as
// the decimals they are written as.
struct MeasurementText {
  const char* lower;
  const char* upper;
};
using MeasurementSet = std::array<MeasurementText, kMeasurementCount>;

// The texts of the built-in measurements, those of every run.
[[nodiscard]] const MeasurementSet& builtInMeasurements();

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

// Re-checks the verdicts of a run with rigorous interval arithmetic. The
// paving rounds every bound to nearest; here every operation of the same
// model, in the same order, is rounded outward (MPFI), and the measurement
// bounds and the model's constants are enclosed as the decimal numbers they
// are written as, not as their nearest doubles. Qt-free.
class RigorousTest {
 public:
  RigorousTest(const MeasurementSet& measurements, int q, Rule rule,
               int precisionBits = kCertifyPrecision);
  RigorousTest(const RigorousTest&) = delete;
  RigorousTest& operator=(const RigorousTest&) = delete;
  ~RigorousTest();

  // The verdict of the inclusion test on the box, rigorously: TriTrue only
  // when every parameter vector of the box certainly fits, TriFalse only when
  // none can.
  [[nodiscard]] TriBool verdict(const BoxBounds& x);

  // The enclosure of prediction k (1 to 6) over the box, its bounds rounded
  // outward to doubles.
  [[nodiscard]] std::array<double, 2> prediction(const BoxBounds& x, int k);

 private:
  struct Numbers;
  void load(const BoxBounds& x);
  void evaluate(int k);
  std::unique_ptr<Numbers> numbers_;  // MPFI variables need a fixed address
  int q_;
  Rule rule_;
};

// Told how many of the record's decisions are checked so far, of how many:
// every kCertifyProgressDecisions decisions and once at the end.
using CertifyProgress = std::function<void(std::size_t checked, std::size_t total)>;
inline constexpr std::size_t kCertifyProgressDecisions = 1024;

// Checks every decision of the record against the built-in measurements.
[[nodiscard]] Certification certify(const RunRecord& record,
                                    const MeasurementSet& measurements = builtInMeasurements(),
                                    const CertifyProgress& progress = {});
