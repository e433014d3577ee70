#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "interval/Interval.h"
#include "model/Program.h"
#include "model/Rounding.h"

// The interval evaluator of a program in one of the two arithmetics
// (NearestArithmetic, OutwardArithmetic). A register holds the enclosure of
// its expression over the part of the box where the expression is defined.
// The model is defined on the whole box when every operation is on its
// operands: every instruction of a program is part of its one expression.
struct Prediction {
  const Interval& value;  // empty where the model is defined nowhere on the box
  bool total;             // defined at every point of the box
};

template <class Arithmetic>
class IntervalEvaluator {
 public:
  // The constants are written into their registers once, here; the
  // parameters and the time where each load or at() begins; only the
  // operations run as steps.
  explicit IntervalEvaluator(const Program& program) : registers_(program.code.size()) {
    for (std::size_t i = 0; i < program.code.size(); ++i) {
      const Instruction& in = program.code[i];
      const auto out = static_cast<std::int32_t>(i);
      dispatch(in.op, Overloaded{
                          [&](ops::Constant) {
                            registers_[i] = Arithmetic::constant(program.constants[in.index]);
                          },
                          [&](ops::T) { times_.push_back(out); },
                          [&](ops::Param) {
                            parameters_.push_back({out, in.index});
                          },
                          [&](Operation auto) {
                            steps_.push_back({in.op, in.index, out, in.a, in.b});
                            if (i < program.firstVarying) {
                              ++firstVarying_;
                            }
                          },
                      });
    }
  }

  // Runs the instructions that do not read t, once for the box whose
  // coordinate i (from 0) is parameters[i]; it has every parameter the
  // program reads.
  void load(std::span<const Interval> parameters) noexcept {
    for (const Load& p : parameters_) {
      registers_[p.out] = parameters[p.parameter];
    }
    boxTotal_ = run(steps_.data(), steps_.data() + firstVarying_);
  }
  // The box p1 x p2, its coordinates assigned as they stand (no copy rule).
  void load(const Interval& p1, const Interval& p2) noexcept {
    std::array<Interval, 2> coordinates;
    coordinates[0] = p1;
    coordinates[1] = p2;
    load(coordinates);
  }

  // The prediction at time t (an enclosure of it) over the box of the last
  // load.
  // The reference holds until the next load or at().
  Prediction at(const Interval& t) noexcept {
    for (const std::int32_t r : times_) {
      registers_[r] = t;
    }
    const bool total = run(steps_.data() + firstVarying_, steps_.data() + steps_.size());
    return {registers_.back(), boxTotal_ && total};
  }

 private:
  struct Step {
    Op op;
    std::int32_t index;
    std::int32_t out;
    std::int32_t a;
    std::int32_t b;
  };

  // Builds the result in its register: assigning a returned interval would
  // first build it elsewhere and copy it, which costs a store-forwarding
  // stall per operation (the flags are written as bytes, read back as one
  // word). The fields come out exactly as the operation returns them.
  template <class Operation>
  static void emplace(Interval& slot, Operation operation) noexcept {
    ::new (static_cast<void*>(&slot)) Interval(operation());
  }

  // One step: its result built in its register.
  struct Apply {
    Interval& out;
    const Interval& x;
    const Interval& y;
    std::int32_t index;
    bool& total;

    void operator()(ops::Leaf) const noexcept {}  // loaded, never a step
    void operator()(ops::Neg) const noexcept {
      emplace(out, [&] { return Arithmetic::neg(x); });
    }
    void operator()(ops::Add) const noexcept {
      emplace(out, [&] { return Arithmetic::add(x, y); });
    }
    void operator()(ops::Sub) const noexcept {
      emplace(out, [&] { return Arithmetic::sub(x, y); });
    }
    void operator()(ops::Mul) const noexcept {
      emplace(out, [&] { return Arithmetic::mul(x, y); });
    }
    void operator()(ops::Div) const noexcept {
      emplace(out, [&] { return Arithmetic::div(x, y, total); });
    }
    void operator()(ops::Pow) const noexcept {
      emplace(out, [&] { return Arithmetic::pow(x, index, total); });
    }
    void operator()(ops::Exp) const noexcept {
      emplace(out, [&] { return Arithmetic::exp(x); });
    }
    void operator()(ops::Log) const noexcept {
      emplace(out, [&] { return Arithmetic::log(x, total); });
    }
    void operator()(ops::Sqrt) const noexcept {
      emplace(out, [&] { return Arithmetic::sqrt(x, total); });
    }
    void operator()(ops::Sqr) const noexcept {
      emplace(out, [&] { return Arithmetic::sqr(x); });
    }
    void operator()(ops::Abs) const noexcept {
      emplace(out, [&] { return Arithmetic::abs(x); });
    }
    void operator()(ops::Sin) const noexcept {
      emplace(out, [&] { return Arithmetic::sin(x); });
    }
    void operator()(ops::Cos) const noexcept {
      emplace(out, [&] { return Arithmetic::cos(x); });
    }
  };

  // Whether every operation was defined on all of its operands.
  bool run(const Step* first, const Step* end) noexcept {
    Interval* r = registers_.data();
    bool total = true;
    for (const Step* s = first; s != end; ++s) {
      dispatch(s->op, Apply{r[s->out], r[s->a], r[s->b], s->index, total});
    }
    return total;
  }

  std::vector<Interval> registers_;
  bool boxTotal_ = true;
  std::vector<Step> steps_;          // the operations, those that do not read t first
  std::size_t firstVarying_ = 0;     // steps_[0, firstVarying_) do not read t
  std::vector<std::int32_t> times_;  // the registers of t
  struct Load {
    std::int32_t out;
    std::int32_t parameter;
  };
  std::vector<Load> parameters_;  // the registers of the parameters
};

// The model at one point in doubles, each operation rounded to nearest: for
// drawing curves. Not a number where the model is undefined there (log or
// sqrt below 0, division by 0).
class DoubleEvaluator {
 public:
  // The program must outlive the evaluator.
  explicit DoubleEvaluator(const Program& program);

  // Runs the instructions that do not read t, for the point whose
  // coordinate i (from 0) is parameters[i]; it has every parameter the
  // program reads.
  void load(std::span<const double> parameters) noexcept;
  // The point (p1, p2).
  void load(double p1, double p2) noexcept;
  [[nodiscard]] double at(double t) noexcept;
  // y[i] = at(t[i]) for i < n, the same operations a block of samples at a
  // time: one dispatch per operation and block instead of per sample.
  void curve(const double* t, double* y, std::size_t n) noexcept;

 private:
  static constexpr std::size_t kBlock = 256;
  void run(std::size_t first, std::size_t end, double t,
           std::span<const double> parameters) noexcept;
  void runBlock(std::size_t n) noexcept;

  const Program* program_;
  std::vector<double> registers_;
  std::vector<double> lanes_;  // kBlock samples per register
};
