/*
 * Evaluates a model in doubles by stepping through its instructions in index order, each writing
 * the register of its own number; the last register is the result. load must come first: it stores
 * the parameters and computes the registers below firstVarying, which then serve for any number of
 * times. at reruns the rest for one t. curve does the same on lanes of kBlock samples, copying the
 * lower registers across first and leaving registers_ untouched.
 */
#include "model/Evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The lanes are sized here, one block per register, so that curve needs no allocation.
DoubleEvaluator::DoubleEvaluator(const Program& program)
    : program_(&program), registers_(program.code.size()), lanes_(program.code.size() * kBlock) {}

void DoubleEvaluator::load(double p1, double p2) noexcept {
  p1_ = p1;
  p2_ = p2;
  // The 0 stands in for t, which no instruction below firstVarying reads.
  run(0, program_->firstVarying, 0);
}

double DoubleEvaluator::at(double t) noexcept {
  run(program_->firstVarying, registers_.size(), t);
  return registers_.back();
}

namespace {

// The one definition of each operation on doubles, for the sample and the
// block paths alike.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// Plain division would give an infinity for 1 / 0; NaN marks the point as undefined instead.
inline double divide(double x, double y) noexcept {
  return y == 0 ? kUndefined : x / y;
}

// x^-n is 1 / x^n, as the interval evaluators have it.
inline double power(double x, std::int32_t n) noexcept {
  if (n == 2) {
    return x * x;
  }
  if (n >= 0) {
    return n == 0 ? 1 : std::pow(x, n);
  }
  // power(2, -3) takes 2^3 = 8 and returns 0.125. p is 0 for x = 0, and also where x^n underflows,
  // as in 1e-200^-2; both count as undefined.
  const double p = std::pow(x, -n);
  return p == 0 ? kUndefined : 1 / p;
}

inline double logarithm(double x) noexcept {
  return x > 0 ? std::log(x) : kUndefined;
}

inline double root(double x) noexcept {
  return x >= 0 ? std::sqrt(x) : kUndefined;
}

}  // namespace

void DoubleEvaluator::curve(const double* t, double* y, std::size_t n) noexcept {
  const std::size_t firstVarying = program_->firstVarying;
  // Repeated on every call, since a load in between may have changed these registers. The lane of
  // register r starts at r * kBlock.
  for (std::size_t r = 0; r < firstVarying; ++r) {  // what the block steps read of the box
    std::fill_n(lanes_.begin() + static_cast<std::ptrdiff_t>(r * kBlock), kBlock, registers_[r]);
  }
  if (firstVarying == registers_.size()) {  // no t: one value
    std::fill_n(y, n, registers_.back());
    return;
  }
  // 600 samples run as blocks of 256, 256 and 88.
  for (std::size_t done = 0; done < n; done += kBlock) {
    const std::size_t m = std::min(kBlock, n - done);
    for (std::size_t i = firstVarying; i < registers_.size(); ++i) {
      if (program_->code[i].op == Op::T) {
        std::copy_n(t + done, m, lanes_.begin() + static_cast<std::ptrdiff_t>(i * kBlock));
      }
    }
    runBlock(m);
    std::copy_n(lanes_.begin() + static_cast<std::ptrdiff_t>((registers_.size() - 1) * kBlock), m,
                y + done);
  }
}

void DoubleEvaluator::runBlock(std::size_t m) noexcept {
  const Instruction* code = program_->code.data();
  double* lanes = lanes_.data();
  for (std::size_t i = program_->firstVarying; i < registers_.size(); ++i) {
    const Instruction& in = code[i];
    double* out = lanes + i * kBlock;
    const double* x = lanes + static_cast<std::size_t>(in.a) * kBlock;
    const double* y = lanes + static_cast<std::size_t>(in.b) * kBlock;
    const auto each = [&](auto f) {
      for (std::size_t j = 0; j < m; ++j) {
        out[j] = f(j);
      }
    };
    switch (in.op) {
      // Nothing fills the lanes of constants and parameters but the copy at the start of curve,
      // which stops at firstVarying, so a program must place them below it.
      case Op::Constant:
      case Op::T:
      case Op::P1:
      case Op::P2:
        break;  // the constants and parameters do not read t; t is copied in
      case Op::Neg:
        each([&](std::size_t j) { return -x[j]; });
        break;
      case Op::Add:
        each([&](std::size_t j) { return x[j] + y[j]; });
        break;
      case Op::Sub:
        each([&](std::size_t j) { return x[j] - y[j]; });
        break;
      case Op::Mul:
        each([&](std::size_t j) { return x[j] * y[j]; });
        break;
      case Op::Div:
        each([&](std::size_t j) { return divide(x[j], y[j]); });
        break;
      case Op::Pow:
        each([&](std::size_t j) { return power(x[j], in.index); });
        break;
      case Op::Exp:
        each([&](std::size_t j) { return std::exp(x[j]); });
        break;
      case Op::Log:
        each([&](std::size_t j) { return logarithm(x[j]); });
        break;
      case Op::Sqrt:
        each([&](std::size_t j) { return root(x[j]); });
        break;
      case Op::Sqr:
        each([&](std::size_t j) { return x[j] * x[j]; });
        break;
      case Op::Abs:
        each([&](std::size_t j) { return std::fabs(x[j]); });
        break;
      case Op::Sin:
        each([&](std::size_t j) { return std::sin(x[j]); });
        break;
      case Op::Cos:
        each([&](std::size_t j) { return std::cos(x[j]); });
        break;
    }
  }
}

void DoubleEvaluator::run(std::size_t first, std::size_t end, double t) noexcept {
  const Instruction* code = program_->code.data();
  double* r = registers_.data();
  for (std::size_t i = first; i < end; ++i) {
    const Instruction& in = code[i];
    // Both operands are read before the switch, so in.a and in.b must be valid register numbers
    // even for a constant or t. An operand must come earlier in the program to be up to date.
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
        v = divide(x, y);
        break;
      case Op::Pow:
        v = power(x, in.index);
        break;
      case Op::Exp:
        v = std::exp(x);
        break;
      case Op::Log:
        v = logarithm(x);
        break;
      case Op::Sqrt:
        v = root(x);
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
