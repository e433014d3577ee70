/*
 * Computes a program's value in doubles: each instruction writes the register of its own index,
 * and the last register is the result. Loading a point runs the instructions below firstVarying
 * and leaves their values in registers_; single samples and whole curves then run only the rest on
 * top of them. A load must therefore come before either, and one load serves many samples. Both
 * paths take their arithmetic from the same function object, so a curve and a single sample apply
 * the same operations.
 */
#include "model/Evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Sample j of register r sits at lanes_[r * kBlock + j], so with blocks of 256 register 3 starts
// at 768.
DoubleEvaluator::DoubleEvaluator(const Program& program)
    : program_(&program), registers_(program.code.size()), lanes_(program.code.size() * kBlock) {}

void DoubleEvaluator::load(std::span<const double> parameters) noexcept {
  // The time passed as 0 is a filler: no instruction below firstVarying reads t.
  run(0, program_->firstVarying, 0, parameters);
}

void DoubleEvaluator::load(double p1, double p2) noexcept {
  const std::array<double, 2> coordinates = {p1, p2};
  load(coordinates);
}

double DoubleEvaluator::at(double t) noexcept {
  // No parameters are handed over here, so every Param instruction has to lie below firstVarying,
  // where load has already stored its value.
  run(program_->firstVarying, registers_.size(), t, {});
  return registers_.back();
}

namespace {

// The one definition of each operation on doubles, for the sample and the
// block paths alike.
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// The test matches both zeros, so 1 / 0 gives not a number instead of an infinity.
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
  // For x = 2 and n = -3 this is 8, and the result 0.125. p is 0 for x = 0 but also when the power
  // underflows: 1e-200 to the -2 is not a number too.
  const double p = std::pow(x, -n);
  return p == 0 ? kUndefined : 1 / p;
}

// Zero is excluded as well, where std::log would return minus infinity; a NaN fails the comparison
// and stays NaN.
inline double logarithm(double x) noexcept {
  return x > 0 ? std::log(x) : kUndefined;
}

inline double root(double x) noexcept {
  return x >= 0 ? std::sqrt(x) : kUndefined;
}

// Each operation on its operands x and y (y unread where there is one);
// index is the exponent of pow.
struct OnDoubles {
  std::int32_t index;

  double operator()(ops::Neg, double x, double) const noexcept { return -x; }
  double operator()(ops::Add, double x, double y) const noexcept { return x + y; }
  double operator()(ops::Sub, double x, double y) const noexcept { return x - y; }
  double operator()(ops::Mul, double x, double y) const noexcept { return x * y; }
  double operator()(ops::Div, double x, double y) const noexcept { return divide(x, y); }
  double operator()(ops::Pow, double x, double) const noexcept { return power(x, index); }
  double operator()(ops::Exp, double x, double) const noexcept { return std::exp(x); }
  double operator()(ops::Log, double x, double) const noexcept { return logarithm(x); }
  double operator()(ops::Sqrt, double x, double) const noexcept { return root(x); }
  double operator()(ops::Sqr, double x, double) const noexcept { return x * x; }
  double operator()(ops::Abs, double x, double) const noexcept { return std::fabs(x); }
  double operator()(ops::Sin, double x, double) const noexcept { return std::sin(x); }
  double operator()(ops::Cos, double x, double) const noexcept { return std::cos(x); }
};

}  // namespace

void DoubleEvaluator::curve(const double* t, double* y, std::size_t n) noexcept {
  const std::size_t firstVarying = program_->firstVarying;
  for (std::size_t r = 0; r < firstVarying; ++r) {  // what the block steps read of the box
    std::fill_n(lanes_.begin() + static_cast<std::ptrdiff_t>(r * kBlock), kBlock, registers_[r]);
  }
  // Nothing is left to run per sample: load has already computed the last register.
  if (firstVarying == registers_.size()) {  // no t: one value
    std::fill_n(y, n, registers_.back());
    return;
  }
  // The last block may be short: n = 600 runs as 256, 256 and 88 samples.
  for (std::size_t done = 0; done < n; done += kBlock) {
    const std::size_t m = std::min(kBlock, n - done);
    // The lanes of t are refilled for each block, while those filled above from the box stay valid
    // for all blocks.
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
  // Ascending order matters: an instruction's operands are earlier registers, whose lanes must
  // hold this block's samples before they are read. Only the first m entries are computed; any
  // beyond them are stale and are not copied out.
  for (std::size_t i = program_->firstVarying; i < registers_.size(); ++i) {
    const Instruction& in = code[i];
    double* out = lanes + i * kBlock;
    const double* x = lanes + static_cast<std::size_t>(in.a) * kBlock;
    const double* y = lanes + static_cast<std::size_t>(in.b) * kBlock;
    const OnDoubles f{in.index};
    // The constants and parameters do not read t; t is copied in.
    dispatch(in.op, Overloaded{
                        [](ops::Leaf) {},
                        [&](Operation auto o) {
                          for (std::size_t j = 0; j < m; ++j) {
                            out[j] = f(o, x[j], y[j]);
                          }
                        },
                    });
  }
}

void DoubleEvaluator::run(std::size_t first, std::size_t end, double t,
                          std::span<const double> parameters) noexcept {
  const Instruction* code = program_->code.data();
  double* r = registers_.data();
  for (std::size_t i = first; i < end; ++i) {
    const Instruction& in = code[i];
    // Both operands are read before the operation is known, so a and b must be valid register
    // indexes even for constants and one-operand operations.
    const double x = r[in.a];
    const double y = r[in.b];
    r[i] = dispatch(in.op, Overloaded{
                               [&](ops::Constant) { return program_->constants[in.index].nearest; },
                               [&](ops::T) { return t; },
                               [&](ops::Param) { return parameters[in.index]; },
                               [&](Operation auto o) { return OnDoubles{in.index}(o, x, y); },
                           });
  }
}
