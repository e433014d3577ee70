#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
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
      Step step{in.op, in.index, static_cast<std::int32_t>(i), in.a, in.b};
      switch (in.op) {
        case Op::Constant:
          registers_[i] = Arithmetic::constant(program.constants[in.index]);
          break;
        case Op::T:
          times_.push_back(step.out);
          break;
        case Op::P1:
          p1Registers_.push_back(step.out);
          break;
        case Op::P2:
          p2Registers_.push_back(step.out);
          break;
        default:
          steps_.push_back(step);
          if (i < program.firstVarying) {
            ++firstVarying_;
          }
          break;
      }
    }
  }

  // Runs the instructions that do not read t, once for the box p1 x p2.
  void load(const Interval& p1, const Interval& p2) noexcept {
    for (const std::int32_t r : p1Registers_) {
      registers_[r] = p1;
    }
    for (const std::int32_t r : p2Registers_) {
      registers_[r] = p2;
    }
    boxTotal_ = run(steps_.data(), steps_.data() + firstVarying_);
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

  // Whether every operation was defined on all of its operands.
  bool run(const Step* first, const Step* end) noexcept {
    Interval* r = registers_.data();
    bool total = true;
    for (const Step* s = first; s != end; ++s) {
      Interval& out = r[s->out];
      const Interval& x = r[s->a];
      const Interval& y = r[s->b];
      switch (s->op) {
        case Op::Constant:
        case Op::T:
        case Op::P1:
        case Op::P2:
          break;  // loaded, never a step
        case Op::Neg:
          emplace(out, [&] { return Arithmetic::neg(x); });
          break;
        case Op::Add:
          emplace(out, [&] { return Arithmetic::add(x, y); });
          break;
        case Op::Sub:
          emplace(out, [&] { return Arithmetic::sub(x, y); });
          break;
        case Op::Mul:
          emplace(out, [&] { return Arithmetic::mul(x, y); });
          break;
        case Op::Div:
          emplace(out, [&] { return Arithmetic::div(x, y, total); });
          break;
        case Op::Pow:
          emplace(out, [&] { return Arithmetic::pow(x, s->index, total); });
          break;
        case Op::Exp:
          emplace(out, [&] { return Arithmetic::exp(x); });
          break;
        case Op::Log:
          emplace(out, [&] { return Arithmetic::log(x, total); });
          break;
        case Op::Sqrt:
          emplace(out, [&] { return Arithmetic::sqrt(x, total); });
          break;
        case Op::Sqr:
          emplace(out, [&] { return Arithmetic::sqr(x); });
          break;
        case Op::Abs:
          emplace(out, [&] { return Arithmetic::abs(x); });
          break;
        case Op::Sin:
          emplace(out, [&] { return Arithmetic::sin(x); });
          break;
        case Op::Cos:
          emplace(out, [&] { return Arithmetic::cos(x); });
          break;
      }
    }
    return total;
  }

  std::vector<Interval> registers_;
  bool boxTotal_ = true;
  std::vector<Step> steps_;          // the operations, those that do not read t first
  std::size_t firstVarying_ = 0;     // steps_[0, firstVarying_) do not read t
  std::vector<std::int32_t> times_;  // the registers of t, p1 and p2
  std::vector<std::int32_t> p1Registers_;
  std::vector<std::int32_t> p2Registers_;
};

// The model at one point in doubles, each operation rounded to nearest: for
// drawing curves. Not a number where the model is undefined there (log or
// sqrt below 0, division by 0).
class DoubleEvaluator {
 public:
  // The program must outlive the evaluator.
  explicit DoubleEvaluator(const Program& program);

  // Runs the instructions that do not read t, for the point (p1, p2).
  void load(double p1, double p2) noexcept;
  [[nodiscard]] double at(double t) noexcept;
  // y[i] = at(t[i]) for i < n, the same operations a block of samples at a
  // time: one dispatch per operation and block instead of per sample.
  void curve(const double* t, double* y, std::size_t n) noexcept;

 private:
  static constexpr std::size_t kBlock = 256;
  void run(std::size_t first, std::size_t end, double t) noexcept;
  void runBlock(std::size_t n) noexcept;

  const Program* program_;
  std::vector<double> registers_;
  std::vector<double> lanes_;  // kBlock samples per register
  double p1_ = 0;
  double p2_ = 0;
};
