#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "interval/Interval.h"
#include "model/Decimal.h"
#include "model/Problem.h"
#include "model/Program.h"
#include "model/Verdict.h"

// The program of a model run in MPFI: every operation rounded outward at the
// given precision, every constant enclosed from its decimal text. With the
// definedness of the interval evaluators: an enclosure of the values where
// the model is defined on the box, and whether that is all of it.

struct MpfiEnclosure {
  double lower = 0;    // rounded down to a double
  double upper = 0;    // rounded up to a double
  bool empty = false;  // defined nowhere on the box
  bool total = true;   // defined everywhere on it
};

class MpfiEvaluator {
 public:
  // The program must outlive the evaluator.
  MpfiEvaluator(const Program& program, int precisionBits);
  MpfiEvaluator(const MpfiEvaluator&) = delete;
  MpfiEvaluator& operator=(const MpfiEvaluator&) = delete;
  ~MpfiEvaluator();

  // Runs the instructions that do not read t for the box whose coordinate i
  // (from 0) is [lower[i], upper[i]] (exact doubles); it has every
  // parameter the program reads.
  void load(std::span<const double> lower, std::span<const double> upper);
  // The box [p1Lower, p1Upper] x [p2Lower, p2Upper].
  void load(double p1Lower, double p1Upper, double p2Lower, double p2Upper);
  // The enclosure at time t, enclosed from its text.
  [[nodiscard]] MpfiEnclosure at(const Decimal& t);
  // The enclosure at the exact time t.
  [[nodiscard]] MpfiEnclosure at(double t);

  // Whether [lower, upper] holds the last result, compared at full precision
  // (false for an empty result).
  [[nodiscard]] bool enclosedBy(double lower, double upper) const;
  // Whether the last result lies within the measurement [lower, upper] as
  // its decimal texts denote it: TriTrue within, TriFalse outside (or
  // empty), TriMaybe when the precision cannot tell.
  [[nodiscard]] TriBool inside(const Decimal& lower, const Decimal& upper);

 private:
  struct Registers;
  MpfiEnclosure runVarying();
  std::unique_ptr<Registers> registers_;  // MPFI variables need a fixed address
  const Program* program_;
};

// The inclusion test of a problem in MPFI, as ModelTest decides it under
// outward rounding but with MPFI's enclosures: TriTrue only when every point
// of the box certainly fits, TriFalse only when none can.
class MpfiModelTest {
 public:
  // The problem must outlive the test.
  MpfiModelTest(const Problem& problem, long long q, Counting rule, int precisionBits);

  [[nodiscard]] TriBool operator()(double p1Lower, double p1Upper, double p2Lower, double p2Upper);

 private:
  const Problem* problem_;
  MpfiEvaluator evaluator_;
  long long nRequired_;
  Counting rule_;
};
