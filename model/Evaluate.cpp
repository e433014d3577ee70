#include "model/Evaluate.h"

#include <cmath>
#include <limits>

DoubleEvaluator::DoubleEvaluator(const Program& program)
    : program_(&program), registers_(program.code.size()) {}

void DoubleEvaluator::load(double p1, double p2) noexcept {
  p1_ = p1;
  p2_ = p2;
  run(0, program_->firstVarying, 0);
}

double DoubleEvaluator::at(double t) noexcept {
  run(program_->firstVarying, registers_.size(), t);
  return registers_.back();
}

void DoubleEvaluator::run(std::size_t first, std::size_t end, double t) noexcept {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const Instruction* code = program_->code.data();
  double* r = registers_.data();
  for (std::size_t i = first; i < end; ++i) {
    const Instruction& in = code[i];
    const double x = r[in.a];
    const double y = r[in.b];
    double v = 0;
    switch (in.op) {
      case Op::Constant:
        v = program_->constants[in.index].nearest;
        break;
      case Op::T:
        v = t;
        break;
      case Op::P1:
        v = p1_;
        break;
      case Op::P2:
        v = p2_;
        break;
      case Op::Neg:
        v = -x;
        break;
      case Op::Add:
        v = x + y;
        break;
      case Op::Sub:
        v = x - y;
        break;
      case Op::Mul:
        v = x * y;
        break;
      case Op::Div:
        v = y == 0 ? kNaN : x / y;
        break;
      case Op::Pow:
        // x^-n is 1 / x^n, as the interval evaluators have it.
        if (in.index == 2) {
          v = x * x;
        } else if (in.index >= 0) {
          v = in.index == 0 ? 1 : std::pow(x, in.index);
        } else {
          const double p = std::pow(x, -in.index);
          v = p == 0 ? kNaN : 1 / p;
        }
        break;
      case Op::Exp:
        v = std::exp(x);
        break;
      case Op::Log:
        v = x > 0 ? std::log(x) : kNaN;
        break;
      case Op::Sqrt:
        v = x >= 0 ? std::sqrt(x) : kNaN;
        break;
      case Op::Sqr:
        v = x * x;
        break;
      case Op::Abs:
        v = std::fabs(x);
        break;
      case Op::Sin:
        v = std::sin(x);
        break;
      case Op::Cos:
        v = std::cos(x);
        break;
    }
    r[i] = v;
  }
}
