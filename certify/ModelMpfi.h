#pragma once

#include <cstddef>
#include <memory>

#include "model/Decimal.h"
#include "model/Program.h"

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
  MpfiEvaluator(const Program& program, int precisionBits);
  MpfiEvaluator(const MpfiEvaluator&) = delete;
  MpfiEvaluator& operator=(const MpfiEvaluator&) = delete;
  ~MpfiEvaluator();

  // Runs the instructions that do not read t for the box [p1Lower, p1Upper]
  // x [p2Lower, p2Upper] (exact doubles).
  void load(double p1Lower, double p1Upper, double p2Lower, double p2Upper);
  // The enclosure at time t, enclosed from its text.
  [[nodiscard]] MpfiEnclosure at(const Decimal& t);
  // The enclosure at the exact time t.
  [[nodiscard]] MpfiEnclosure at(double t);

 private:
  struct Registers;
  MpfiEnclosure runVarying();
  std::unique_ptr<Registers> registers_;  // MPFI variables need a fixed address
  const Program* program_;
};
