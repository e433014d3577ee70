#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/Decimal.h"
#include "platform/Result.h"

// A model y(t, p) of parameters p1, p2, ... as a flat program: instruction i writes register i
// from registers of lower index, and the last one is the prediction. The
// instructions that do not read t come first, so an evaluator runs them once
// per box and only the rest once per measurement: the same operations on the
// same operands, hence the same roundings.

enum class Op : std::uint8_t {
  Constant,  // constants[index]
  T,
  Param,  // the parameter of number index, from 0
  Neg,    // -a
  Add,    // a + b
  Sub,    // a - b
  Mul,    // a * b
  Div,    // a / b
  Pow,    // a ^ index, any integer index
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
  std::int32_t index = 0;   // the constant of Op::Constant, the parameter of Op::Param, the
                            // exponent of Op::Pow
  std::int32_t column = 0;  // where the operation is written, from 1
};

// Each operation as a type, for the one switch below: its mnemonic and how
// many registers it reads. A visitor may take a whole kind (ops::Binary).
namespace ops {
struct Leaf {
  static constexpr int operands = 0;
};
struct Unary {
  static constexpr int operands = 1;
};
struct Binary {
  static constexpr int operands = 2;
};
struct Constant : Leaf {
  static constexpr const char* name = "const";
};
struct T : Leaf {
  static constexpr const char* name = "t";
};
struct Param : Leaf {
  static constexpr const char* name = "p";  // listed with its number from 1: p1
};
struct Neg : Unary {
  static constexpr const char* name = "neg";
};
struct Add : Binary {
  static constexpr const char* name = "add";
};
struct Sub : Binary {
  static constexpr const char* name = "sub";
};
struct Mul : Binary {
  static constexpr const char* name = "mul";
};
struct Div : Binary {
  static constexpr const char* name = "div";
};
struct Pow : Unary {
  static constexpr const char* name = "pow";
};
struct Exp : Unary {
  static constexpr const char* name = "exp";
};
struct Log : Unary {
  static constexpr const char* name = "log";
};
struct Sqrt : Unary {
  static constexpr const char* name = "sqrt";
};
struct Sqr : Unary {
  static constexpr const char* name = "sqr";
};
struct Abs : Unary {
  static constexpr const char* name = "abs";
};
struct Sin : Unary {
  static constexpr const char* name = "sin";
};
struct Cos : Unary {
  static constexpr const char* name = "cos";
};
}  // namespace ops

// An operation that reads registers: every one but the leaves.
template <class O>
concept Operation = O::operands >
0;

// The one switch over the operations: calls visitor with the tag of op
// (ops::Add for Op::Add) and returns what it returns. The evaluators and
// the listing are its visitors, so each names every operation it handles.
// Always inlined, as a switch written in the evaluator's loop would be: a
// call per operation costs the evaluators a fifth of their time.
template <class Visitor>
[[gnu::always_inline]] constexpr decltype(auto) dispatch(Op op, Visitor&& visitor) {
  switch (op) {
    case Op::Constant:
      return visitor(ops::Constant{});
    case Op::T:
      return visitor(ops::T{});
    case Op::Param:
      return visitor(ops::Param{});
    case Op::Neg:
      return visitor(ops::Neg{});
    case Op::Add:
      return visitor(ops::Add{});
    case Op::Sub:
      return visitor(ops::Sub{});
    case Op::Mul:
      return visitor(ops::Mul{});
    case Op::Div:
      return visitor(ops::Div{});
    case Op::Pow:
      return visitor(ops::Pow{});
    case Op::Exp:
      return visitor(ops::Exp{});
    case Op::Log:
      return visitor(ops::Log{});
    case Op::Sqrt:
      return visitor(ops::Sqrt{});
    case Op::Sqr:
      return visitor(ops::Sqr{});
    case Op::Abs:
      return visitor(ops::Abs{});
    case Op::Sin:
      return visitor(ops::Sin{});
    case Op::Cos:
      break;
  }
  return visitor(ops::Cos{});
}

// Lambdas as one visitor: dispatch(op, Overloaded{[](ops::Leaf) {}, ...}).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// How many registers op reads: 0 for a constant, t or a parameter, 2 for
// + - * /, 1 for the others.
[[nodiscard]] constexpr int operandCount(Op op) noexcept {
  return dispatch(op, [](auto o) { return decltype(o)::operands; });
}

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

// Parses a model in t, p1 and p2 (the parameters 0 and 1): decimal numbers, + - * /, ^ with an
// integer exponent (grouping to the right, above unary minus: -t^2 is -(t^2)), parentheses and exp
// log sqrt sqr abs sin cos. An error is one line with the column ("column 7: ...").
[[nodiscard]] Result<Program> parseModel(std::string_view text);

// The program as one line of text per instruction, "r2 = mul r0 r1"; for the
// tests and for reading a failure.
[[nodiscard]] std::string listing(const Program& program);

// The mnemonic of an operation, "mul"; a parameter's is "p".
[[nodiscard]] const char* opName(Op op) noexcept;
