#pragma once

#include <cstddef>
#include <vector>

#include "interval/Interval.h"
#include "model/Program.h"
#include "model/Rounding.h"

// The interval evaluator of a program in one of the two arithmetics
// (NearestArithmetic, OutwardArithmetic). A register holds the enclosure of
// its expression over the part of the box where the expression is defined,
// and whether that part is the whole box.
struct Prediction {
  Interval value;     // empty where the model is defined nowhere on the box
  bool total = true;  // defined at every point of the box
};

template <class Arithmetic>
class IntervalEvaluator {
 public:
  explicit IntervalEvaluator(const Program& program)
      : program_(&program), registers_(program.code.size()) {
    constants_.reserve(program.constants.size());
    for (const Decimal& d : program.constants) {
      constants_.push_back(Arithmetic::constant(d));
    }
  }

  // Runs the instructions that do not read t, once for the box p1 x p2.
  void load(const Interval& p1, const Interval& p2) noexcept {
    p1_ = &p1;
    p2_ = &p2;
    run(0, program_->firstVarying, nullptr);
  }

  // The prediction at time t (an enclosure of it) over the box of the last
  // load.
  const Prediction& at(const Interval& t) noexcept {
    run(program_->firstVarying, registers_.size(), &t);
    return registers_.back();
  }

 private:
  void run(std::size_t first, std::size_t end, const Interval* t) noexcept {
    const Instruction* code = program_->code.data();
    Prediction* r = registers_.data();
    for (std::size_t i = first; i < end; ++i) {
      const Instruction& in = code[i];
      Prediction& out = r[i];
      const Prediction& x = r[in.a];
      const Prediction& y = r[in.b];
      bool total = true;
      switch (in.op) {
        case Op::Constant:
          out.value = constants_[in.index];
          break;
        case Op::T:
          out.value = *t;
          break;
        case Op::P1:
          out.value = *p1_;
          break;
        case Op::P2:
          out.value = *p2_;
          break;
        case Op::Neg:
          out.value = Arithmetic::neg(x.value);
          total = x.total;
          break;
        case Op::Add:
          out.value = Arithmetic::add(x.value, y.value);
          total = x.total && y.total;
          break;
        case Op::Sub:
          out.value = Arithmetic::sub(x.value, y.value);
          total = x.total && y.total;
          break;
        case Op::Mul:
          out.value = Arithmetic::mul(x.value, y.value);
          total = x.total && y.total;
          break;
        case Op::Div:
          out.value = Arithmetic::div(x.value, y.value, total);
          total = total && x.total && y.total;
          break;
        case Op::Pow:
          out.value = Arithmetic::pow(x.value, in.index, total);
          total = total && x.total;
          break;
        case Op::Exp:
          out.value = Arithmetic::exp(x.value);
          total = x.total;
          break;
        case Op::Log:
          out.value = Arithmetic::log(x.value, total);
          total = total && x.total;
          break;
        case Op::Sqrt:
          out.value = Arithmetic::sqrt(x.value, total);
          total = total && x.total;
          break;
        case Op::Sqr:
          out.value = Arithmetic::sqr(x.value);
          total = x.total;
          break;
        case Op::Abs:
          out.value = Arithmetic::abs(x.value);
          total = x.total;
          break;
        case Op::Sin:
          out.value = Arithmetic::sin(x.value);
          total = x.total;
          break;
        case Op::Cos:
          out.value = Arithmetic::cos(x.value);
          total = x.total;
          break;
      }
      out.total = total;
    }
  }

  const Program* program_;
  std::vector<Prediction> registers_;
  std::vector<Interval> constants_;
  const Interval* p1_ = nullptr;
  const Interval* p2_ = nullptr;
};

// The model at one point in doubles, each operation rounded to nearest: for
// drawing curves. Not a number where the model is undefined there (log or
// sqrt below 0, division by 0).
class DoubleEvaluator {
 public:
  explicit DoubleEvaluator(const Program& program);

  // Runs the instructions that do not read t, for the point (p1, p2).
  void load(double p1, double p2) noexcept;
  [[nodiscard]] double at(double t) noexcept;

 private:
  void run(std::size_t first, std::size_t end, double t) noexcept;

  const Program* program_;
  std::vector<double> registers_;
  double p1_ = 0;
  double p2_ = 0;
};
