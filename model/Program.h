#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Decimal.h"
#include "platform/Result.h"

// A model y(t, p1, p2) as a flat program: instruction i writes register i
// from registers of lower index, and the last one is the prediction. The
// instructions that do not read t come first, so an evaluator runs them once
// per box and only the rest once per measurement: the same operations on the
// same operands, hence the same roundings.

enum class Op : std::uint8_t {
  Constant,  // constants[index]
  T,
  P1,
  P2,
  Neg,  // -a
  Add,  // a + b
  Sub,  // a - b
  Mul,  // a * b
  Div,  // a / b
  Pow,  // a ^ index, any integer index
  Exp,
  Log,
  Sqrt,
  Sqr,
  Abs,
  Sin,
  Cos,
};

struct Instruction {
  Op op = Op::Constant;
  std::int32_t a = 0;       // first operand's register
  std::int32_t b = 0;       // second operand's register
  std::int32_t index = 0;   // the constant of Op::Constant, the exponent of Op::Pow
  std::int32_t column = 0;  // where the operation is written, from 1
};

// The limits of a model's text.
inline constexpr std::size_t kMaxModelLength = 4096;
inline constexpr std::size_t kMaxOperations = 1000;  // operators and functions applied
inline constexpr int kMaxNesting = 100;              // parentheses and calls

struct Program {
  std::string text;
  std::vector<Instruction> code;
  std::vector<Decimal> constants;
  std::size_t firstVarying = 0;  // code[0, firstVarying) does not read t
  [[nodiscard]] std::size_t result() const noexcept { return code.size() - 1; }
};

// Parses a model in t, p1 and p2: decimal numbers, + - * /, ^ with an integer
// exponent (grouping to the right, above unary minus: -t^2 is -(t^2)),
// parentheses and exp log sqrt sqr abs sin cos. An error is one line with the
// column ("column 7: ...").
[[nodiscard]] Result<Program> parseModel(std::string_view text);

// The program as one line of text per instruction, "r2 = mul r0 r1"; for the
// tests and for reading a failure.
[[nodiscard]] std::string listing(const Program& program);

// The mnemonic of an operation, "mul".
[[nodiscard]] const char* opName(Op op) noexcept;
