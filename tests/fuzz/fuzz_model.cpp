// The model parser and the CSV reader on any text: an error is one line that
// names its column or line; a program is well formed and every evaluator
// runs it without fault.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/Evaluate.h"
#include "model/Problem.h"
#include "model/Program.h"

namespace {

// The text is a view with no closing NUL, so its length goes in as the precision; a NUL inside it
// still ends the printed part early. The abort is what makes the fuzzer report the input as a
// crash.
[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// "PLACE N: ..." on one line, N from 1 to limit.
bool placed(const std::string& message, std::string_view place, std::size_t limit) {
  // Searching backwards from position 0 can match only there, so this is a prefix test.
  if (message.rfind(place, 0) != 0 || message.find('\n') != std::string::npos) {
    return false;
  }
  // With no digits after the prefix strtoul gives 0, which the lower bound then refuses.
  const unsigned long n = std::strtoul(message.c_str() + place.size(), nullptr, 10);
  return n >= 1 && n <= limit && message.find(": ") != std::string::npos;
}

void checkProgram(const Program& p, std::string_view text) {
  // A split equal to the code's size is allowed: no step then depends on t.
  if (p.code.empty() || p.firstVarying > p.code.size()) {
    fail("an empty or ill-split program", text);
  }
  std::size_t operations = 0;
  for (std::size_t i = 0; i < p.code.size(); ++i) {
    const Instruction& in = p.code[i];
    const bool leaf = operandCount(in.op) == 0;
    const bool two = operandCount(in.op) == 2;
    if (in.op == Op::Constant &&
        (in.index < 0 || static_cast<std::size_t>(in.index) >= p.constants.size())) {
      fail("a constant out of the table", text);
    }
    if (!leaf) {
      ++operations;
      // Operands point strictly backwards, so one forward pass finds them computed. Step 0 can
      // therefore only be a leaf, and b counts only for two operands.
      if (in.a < 0 || static_cast<std::size_t>(in.a) >= i ||
          (two && (in.b < 0 || static_cast<std::size_t>(in.b) >= i))) {
        fail("an operand that does not precede its user", text);
      }
      if (i < p.firstVarying && (static_cast<std::size_t>(in.a) >= p.firstVarying ||
                                 (two && static_cast<std::size_t>(in.b) >= p.firstVarying))) {
        fail("a step run once per box reads one run per measurement", text);
      }
    }
    if (in.op == Op::Param && (in.index < 0 || in.index > 1)) {
      fail("a parameter other than p1 and p2", text);
    }
    if (in.op == Op::T && i < p.firstVarying) {
      fail("t among the steps run once per box", text);
    }
  }
  if (operations > kMaxOperations) {
    fail("more operations than the limit", text);
  }
  for (const Decimal& d : p.constants) {
    // Written as a negation so that a NaN bound, for which each comparison is false, fails too. An
    // infinite down or up passes as long as nearest is finite.
    if (!(d.down <= d.nearest && d.nearest <= d.up) || !std::isfinite(d.nearest)) {
      fail("a constant not enclosed", text);
    }
  }
  // This box straddles 0 in p1 and starts at 0 in p2, so log(p1) or 1/p2 is undefined on part of
  // it.
  const Interval p1(-1.5, 2.25);
  const Interval p2(0.0, 3.0);
  IntervalEvaluator<NearestArithmetic> nearest(p);
  IntervalEvaluator<OutwardArithmetic> outward(p);
  DoubleEvaluator doubles(p);
  // The parameters are loaded before the loop, since at() is given only t.
  nearest.load(p1, p2);
  outward.load(p1, p2);
  doubles.load(0.5, 1.5);
  for (const double t : {-2.0, 0.0, 0.1, 7.0}) {
    (void)nearest.at(Interval(t));
    (void)doubles.at(t);
    const Prediction y = outward.at(Interval(t));
    if (y.total && y.value.empty()) {
      fail("defined everywhere and nowhere", text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result<Program> program = parseModel(text);
  if (program.ok()) {
    checkProgram(program.value(), text);
    if (program.value().text != text) {
      fail("the program does not keep its text", text);
    }
  } else if (!placed(program.error().message, "column ", kMaxModelLength + 1)) {
    // One column past the longest model is accepted, for an error at its end.
    fail("a model error without its column", text);
  }
  const Result<std::vector<Measurement>> rows = parseMeasurements(text);
  if (rows.ok()) {
    if (rows.value().empty() || rows.value().size() > kMaxMeasurements) {
      fail("a measurement count out of range", text);
    }
    for (const Measurement& m : rows.value()) {
      // Equal bounds pass; a NaN bound does not.
      if (!std::isfinite(m.t.nearest) || !(m.lower.nearest <= m.upper.nearest)) {
        fail("a measurement not finite or out of order", text);
      }
    }
  } else if (!placed(rows.error().message, "line ", size + 1)) {
    // A text of size bytes has at most size + 1 lines: two newlines make three.
    fail("a file error without its line", text);
  }
  return 0;
}
