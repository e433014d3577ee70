/*
 * Compiles a model formula into a flat list of instructions and prints such a list. The parser
 * descends by precedence, from expression through term, unary and power to primary, and emits an
 * instruction once its operands are emitted; the position of an instruction is the register it
 * writes. The first error is kept in the parser, and an empty result travels up to run, which
 * returns it. After a full parse, finish moves the instructions that do not depend on t to the
 * front and renumbers the registers, so an evaluator can keep their results from one measurement
 * to the next.
 */
#include "model/Program.h"

#include <array>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kOperandWords = "a number, t, p1, p2, a function or '('";
// Written out apart from kFunctions, so a function added to that table has to be added here too
// for the message to name it.
constexpr const char* kNames = "t, p1, p2, exp, log, sqrt, sqr, abs, sin, cos";

struct Function {
  std::string_view name;
  Op op;
};
constexpr std::array<Function, 7> kFunctions = {{{"exp", Op::Exp},
                                                 {"log", Op::Log},
                                                 {"sqrt", Op::Sqrt},
                                                 {"sqr", Op::Sqr},
                                                 {"abs", Op::Abs},
                                                 {"sin", Op::Sin},
                                                 {"cos", Op::Cos}}};

bool isSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// A character as a message shows it: itself when printable, else its code.
std::string shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u < 0x7f) {
    return std::string("'") + c + "'";
  }
  char code[16];
  std::snprintf(code, sizeof code, "byte 0x%02X", u);
  return code;
}

// Serves for one parse: run gives away the constants and the error, and the position is not reset.
// Text is held as a view, so it has to outlive the parser.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Program> run() {
    if (text_.size() > kMaxModelLength) {
      return fail(kMaxModelLength, "the model is longer than " + std::to_string(kMaxModelLength) +
                                       " characters; at most that many are accepted");
    }
    skipSpace();
    if (pos_ == text_.size()) {
      return fail(pos_, std::string("the model is empty; expected ") + kOperandWords);
    }
    // An empty root means that some step has called fail, so error_ is set. A new step that
    // returns nothing has to call fail as well.
    const std::optional<int> root = expression();
    if (!root) {
      return std::move(*error_);
    }
    skipSpace();
    // What stops the grammar early ends up here: in "2 t" the expression ends after 2 and the t is
    // reported, as there is no implied multiplication.
    if (pos_ < text_.size()) {
      const char c = text_[pos_];
      return fail(pos_, "unexpected " + shown(c) + (c == ')' ? " with no '(' to close" : "") +
                            "; expected an operator + - * / ^ or the end of the model");
    }
    return finish();
  }

 private:
  // Every parse step returns the register it wrote, or nothing after an error.
  using Reg = std::optional<int>;

  // Takes a position counted from 0 and reports it as a column counted from 1.
  Error fail(std::size_t at, const std::string& what) {
    Error e{"column " + std::to_string(at + 1) + ": " + what};
    error_ = e;
    return e;
  }
  Reg failReg(std::size_t at, const std::string& what) {
    (void)fail(at, what);
    return std::nullopt;
  }

  void skipSpace() noexcept {
    while (pos_ < text_.size() && isSpace(text_[pos_])) {
      ++pos_;
    }
  }
  bool accept(char c) noexcept {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Appends one instruction and returns its register. The operands must be registers returned
  // earlier, which keeps the code in an order that can be run from front to back. Numbers, t and
  // the parameters do not count towards kMaxOperations.
  Reg emit(Op op, int a, int b, int index, std::size_t at) {
    const bool leaf = operandCount(op) == 0;
    if (!leaf && ++operations_ > kMaxOperations) {
      return failReg(at, "more than " + std::to_string(kMaxOperations) +
                             " operations; at most that many are accepted");
    }
    // An instruction varies when it is t itself or when an operand it really uses varies; b is
    // looked at only for two-operand instructions, as it is a mere filler 0 elsewhere.
    const bool readsT = op == Op::T || (!leaf && (varying_[a] || (takesTwo(op) && varying_[b])));
    code_.push_back({op, a, takesTwo(op) ? b : 0, index, static_cast<std::int32_t>(at + 1)});
    varying_.push_back(readsT);
    return static_cast<int>(code_.size() - 1);
  }
  static bool takesTwo(Op op) noexcept { return operandCount(op) == 2; }

  // The loop groups from the left: a - b - c becomes (a - b) - c. Op::Constant stands for "no
  // operator here" and is never emitted by this loop.
  Reg expression() {
    Reg left = term();
    while (left) {
      skipSpace();
      // Taken after the spaces, so the instruction carries the column of its operator.
      const std::size_t at = pos_;
      const Op op = accept('+') ? Op::Add : accept('-') ? Op::Sub : Op::Constant;
      if (op == Op::Constant) {
        break;
      }
      const Reg right = term();
      if (!right) {
        return right;
      }
      left = emit(op, *left, *right, 0, at);
    }
    return left;
  }

  // Operands come from unary, so "t*-2" needs no parentheses. Grouping is from the left as well:
  // 8/4/2 is (8/4)/2 = 1.
  Reg term() {
    Reg left = unary();
    while (left) {
      skipSpace();
      const std::size_t at = pos_;
      const Op op = accept('*') ? Op::Mul : accept('/') ? Op::Div : Op::Constant;
      if (op == Op::Constant) {
        break;
      }
      const Reg right = unary();
      if (!right) {
        return right;
      }
      left = emit(op, *left, *right, 0, at);
    }
    return left;
  }

  // Unary minus applies to a whole power: -t^2 is -(t^2).
  Reg unary() {
    // Signs are gathered in a list instead of by recursion, so a long row of them does not deepen
    // the stack. They are emitted from the innermost outwards, and every one counts as an
    // operation.
    std::vector<std::size_t> signs;
    skipSpace();
    while (accept('-')) {
      signs.push_back(pos_ - 1);
      skipSpace();
    }
    Reg r = power();
    for (auto it = signs.rbegin(); r && it != signs.rend(); ++it) {
      r = emit(Op::Neg, *r, 0, 0, *it);
    }
    return r;
  }

  Reg power() {
    Reg base = primary();
    if (!base) {
      return base;
    }
    skipSpace();
    const std::size_t at = pos_;
    if (!accept('^')) {
      return base;
    }
    // The exponent is a plain integer worked out during the parse, not an expression; it goes into
    // the instruction's index. The call consumes a whole chain, so t^2^3 arrives as the single
    // power 8 and no loop is needed here.
    const std::optional<long long> n = exponent();
    if (!n) {
      return std::nullopt;
    }
    return emit(Op::Pow, *base, 0, static_cast<std::int32_t>(*n), at);
  }

  // An integer, maybe negated or in parentheses, raised to the right: 2^3^2
  // is 2^9, -2^2 is -(2^2). Its value must be an integer of 32 bits. Read
  // as a list and folded from the right, so no text nests the parser deeper
  // than its parentheses.
  std::optional<long long> exponent() {
    struct Factor {
      bool negated;
      long long value;
      std::size_t powerAt;  // where the ^ after it stands
    };
    std::vector<Factor> factors;
    while (true) {
      skipSpace();
      const std::size_t at = pos_;
      bool negated = false;
      while (accept('-')) {
        negated = !negated;
        skipSpace();
      }
      long long value = 0;
      if (accept('(')) {
        // Shares the depth count with parenthesised, so parentheses in exponents and in
        // expressions together stay within kMaxNesting.
        if (++depth_ > kMaxNesting) {
          return tooDeep(at);
        }
        const std::optional<long long> n = exponent();
        if (!n) {
          return n;
        }
        if (!accept(')')) {
          return missingClose(at);
        }
        --depth_;
        value = *n;
      } else {
        std::size_t end = pos_;
        while (end < text_.size() && isDigit(text_[end])) {
          ++end;
        }
        // The digits must be the entire number found here. In t^2.5 the decimal is three
        // characters long but the digits only one, so it is refused instead of being read as t^2
        // with a rest.
        if (end == pos_ || decimalLength(text_.substr(pos_)) != end - pos_) {
          (void)fail(at,
                     "the exponent of ^ must be an integer written in digits, as in t^2 or t^-1");
          return std::nullopt;
        }
        for (std::size_t i = pos_; i < end; ++i) {
          value = value * 10 + (text_[i] - '0');
          // Checked after every digit, so value is at most 2147483647 before the next
          // multiplication by ten and cannot overflow however many digits follow.
          if (value > kExponentLimit) {
            return exponentRange(at);
          }
        }
        pos_ = end;
      }
      skipSpace();
      factors.push_back({negated, value, pos_});
      if (!accept('^')) {
        break;
      }
    }
    // The last factor's sign applies after its power: -2^2 is -(2^2).
    long long result = factors.back().negated ? -factors.back().value : factors.back().value;
    // For 2^3^2 the result starts at 2, becomes 3^2 = 9 and then 2^9 = 512. A sign in front of a
    // factor is applied after its power and before the factor to its left uses it.
    for (std::size_t i = factors.size() - 1; i-- > 0;) {
      const Factor& f = factors[i];
      const std::optional<long long> p = integerPower(f.value, result);
      if (!p) {
        (void)fail(f.powerAt, "the exponent " + std::to_string(f.value) + "^" +
                                  std::to_string(result) + " is no integer of 32 bits");
        return std::nullopt;
      }
      result = f.negated ? -*p : *p;
    }
    return result;
  }

  // Used for both signs, so -2147483648 is refused too, and negating an accepted value stays
  // within 32 bits.
  static constexpr long long kExponentLimit = 2147483647;

  // b^e when it is an integer within the limit.
  static std::optional<long long> integerPower(long long b, long long e) {
    // Handled apart because the powers of 1 and -1 never grow past the limit, and the loop below
    // would run e times, up to two billion.
    if (b == 1 || b == -1) {
      return e % 2 == 0 ? 1 : b;
    }
    if (e < 0) {
      return std::nullopt;  // 0^e is undefined, any other b^e no integer
    }
    long long r = 1;
    // With |b| of 2 or more the limit is passed after at most 31 multiplications, and 0 stops at
    // once. Both factors are below 2^31 in magnitude, so the product fits in 64 bits. 0^0 skips
    // the loop and gives 1.
    for (long long i = 0; i < e && r != 0; ++i) {
      r *= b;
      if (r > kExponentLimit || r < -kExponentLimit) {
        return std::nullopt;
      }
    }
    return r;
  }

  std::optional<long long> exponentRange(std::size_t at) {
    (void)fail(at, "the exponent of ^ is beyond the 32-bit integers");
    return std::nullopt;
  }
  template <class T = Reg>
  T tooDeep(std::size_t at) {
    (void)fail(at, "parentheses nested more than " + std::to_string(kMaxNesting) +
                       " deep; at most that many are accepted");
    return std::nullopt;
  }
  template <class T = Reg>
  T missingClose(std::size_t open) {
    // Spaces are skipped first so that the column and the character in the message belong to what
    // stands in place of the ')'.
    skipSpace();
    const std::string found =
        pos_ < text_.size() ? "found " + shown(text_[pos_]) : std::string("found the end");
    (void)fail(
        pos_, "expected ')' to close the '(' of column " + std::to_string(open + 1) + "; " + found);
    return std::nullopt;
  }

  // Called with the position just after the '(' and with open as its index, for plain parentheses
  // and for function arguments. The depth is checked before the recursion, which bounds the stack.
  // It is not lowered on an error, as the parse ends there.
  Reg parenthesised(std::size_t open) {
    if (++depth_ > kMaxNesting) {
      return tooDeep(open);
    }
    const Reg inner = expression();
    if (!inner) {
      return inner;
    }
    if (!accept(')')) {
      return missingClose(open);
    }
    --depth_;
    return inner;
  }

  Reg primary() {
    skipSpace();
    const std::size_t at = pos_;
    if (pos_ == text_.size()) {
      return failReg(at, std::string("the model ends early; expected ") + kOperandWords);
    }
    const char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      return parenthesised(at);
    }
    if (isDigit(c) || c == '.') {
      const std::size_t length = decimalLength(text_.substr(pos_));
      if (length == 0) {
        return failReg(at, "a number needs a digit; expected " + std::string(kOperandWords));
      }
      Decimal d;
      if (!readDecimal(text_.substr(pos_, length), d)) {
        return failReg(at, "the number " + d.text + " is beyond the range of the doubles");
      }
      pos_ += length;
      // Every number gets its own entry, even a repeated one; index is the place of the entry just
      // added.
      constants_.push_back(std::move(d));
      return emit(Op::Constant, 0, 0, static_cast<std::int32_t>(constants_.size() - 1), at);
    }
    if (isLetter(c)) {
      std::size_t end = pos_;
      // A byte beyond ASCII continues a name, so that 'pé' is named whole.
      while (end < text_.size() && (isLetter(text_[end]) || isDigit(text_[end]) ||
                                    static_cast<unsigned char>(text_[end]) >= 0x80)) {
        ++end;
      }
      // The name is read to its end before it is looked up, so "p12" is an unknown name and not p1
      // followed by 2.
      const std::string_view name = text_.substr(pos_, end - pos_);
      pos_ = end;
      if (name == "t") {
        return emit(Op::T, 0, 0, 0, at);
      }
      if (name == "p1") {
        return emit(Op::Param, 0, 0, 0, at);
      }
      if (name == "p2") {
        return emit(Op::Param, 0, 0, 1, at);
      }
      for (const Function& f : kFunctions) {
        if (name == f.name) {
          skipSpace();
          // Spaces may stand between the name and its '('; open is the column that a missing ')'
          // is reported against.
          const std::size_t open = pos_;
          if (!accept('(')) {
            return failReg(open, "expected '(' after " + std::string(name));
          }
          const Reg argument = parenthesised(open);
          if (!argument) {
            return argument;
          }
          return emit(f.op, *argument, 0, 0, at);
        }
      }
      // "known", not "accepted": the renderer adds what --model accepts.
      return failReg(at, "unknown name '" + std::string(name) + "'; known names: " + kNames);
    }
    return failReg(at, "unexpected " + shown(c) + "; expected " + kOperandWords);
  }

  // The instructions that do not read t first, in their order, then the
  // others: operands keep preceding their users.
  Program finish() {
    Program p;
    p.text = std::string(text_);
    p.constants = std::move(constants_);
    // Maps an old register to its new one. For t*p1 + p2^2 the old order is t, p1, product, p2,
    // power, sum; p1, p2 and the power move to 0, 1 and 2, t, the product and the sum to 3, 4 and
    // 5, and firstVarying is 3.
    std::vector<std::int32_t> moved(code_.size());
    for (const bool second : {false, true}) {
      for (std::size_t i = 0; i < code_.size(); ++i) {
        if (varying_[i] != second) {
          continue;
        }
        Instruction in = code_[i];
        if (operandCount(in.op) > 0) {
          // The operands have been moved by now: an instruction free of t has only operands free
          // of t, and within a pass the old order is kept. The root stays last, so the final
          // register holds the model's value.
          in.a = moved[in.a];
          in.b = takesTwo(in.op) ? moved[in.b] : 0;
        }
        moved[i] = static_cast<std::int32_t>(p.code.size());
        p.code.push_back(in);
      }
      if (!second) {
        // Equals the code size when nothing reads t.
        p.firstVarying = p.code.size();
      }
    }
    return p;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::size_t operations_ = 0;
  std::vector<Instruction> code_;
  // Parallel to code_: whether the instruction at the same index depends on t. Only emit appends,
  // to both at once.
  std::vector<bool> varying_;
  std::vector<Decimal> constants_;
  std::optional<Error> error_;
};

}  // namespace

// The Program keeps its own copy of the text, so the caller's buffer is needed only during the
// call.
Result<Program> parseModel(std::string_view text) {
  return Parser(text).run();
}

const char* opName(Op op) noexcept {
  return dispatch(op, [](auto o) { return decltype(o)::name; });
}

std::string listing(const Program& program) {
  std::string out;
  for (std::size_t i = 0; i < program.code.size(); ++i) {
    const Instruction& in = program.code[i];
    // A model that does not read t never reaches this index, and its listing has no such heading.
    if (i == program.firstVarying) {
      out += "-- per measurement\n";
    }
    out += "r" + std::to_string(i) + " = " + opName(in.op);
    const std::string a = " r" + std::to_string(in.a);
    // The handler is chosen by the op's tag type, an exact match such as ops::Pow before a broader
    // one. Parameters are stored from 0 and shown from 1; a power shows its operand register and
    // then its integer exponent.
    dispatch(in.op, Overloaded{
                        [&](ops::Constant) { out += " " + program.constants[in.index].text; },
                        [&](ops::Param) { out += std::to_string(in.index + 1); },
                        [](ops::Leaf) {},
                        [&](ops::Pow) { out += a + " " + std::to_string(in.index); },
                        [&](ops::Unary) { out += a; },
                        [&](ops::Binary) { out += a + " r" + std::to_string(in.b); },
                    });
    out += "\n";
  }
  return out;
}
