/*
 * Checks the model parser through the listing of the program it builds, or the message with which
 * it refuses a text. Two tables hold the cases: accepted texts with their listings, which pin
 * precedence, grouping and the split between work done once and work per measurement, and refused
 * texts with their columns. Limits are tested on both sides, the last size accepted in one table
 * and the next in the other. A last test looks at the constants themselves, whose enclosing
 * doubles a listing does not show.
 */
#include <string>

#include <gtest/gtest.h>

#include "model/Problem.h"
#include "model/Program.h"

namespace {

// Builds the long and deeply nested texts that sit at the parser's limits; an n of 0 gives an
// empty string.
std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += s;
  }
  return out;
}

// What parsing a text gives: its listing, or the error's message.
std::string outcome(const std::string& text) {
  // The prefix keeps a refusal from being taken for a listing.
  const Result<Program> r = parseModel(text);
  return r.ok() ? listing(r.value()) : "error: " + r.error().message;
}

// The outcome of a refused text leaves out the prefix, which the test adds. An accepted text may
// leave its outcome empty when the listing is too long to write out.
struct Case {
  const char* name;
  std::string text;
  std::string outcome;
};

// Exponents are worked out while parsing, so a listing shows one integer: p1^3^2 is p1^(3^2),
// power 9; t^-2^2 is t^(-(2^2)), power -4; t^(-1)^3 has (-1)^3, power -1. Registers that do not
// depend on t are numbered first, whatever their place in the text, which is why t-p1-p2 reads t
// into r2. A parameter used twice is read twice: the built-in model has p2 in both r2 and r9.
const Case kPrograms[] = {
    {"time alone", "t", "-- per measurement\nr0 = t\n"},
    {"a parameter alone: nothing per measurement", "p2", "r0 = p2\n"},
    {"the parameters come first", "p1+p2*t",
     "r0 = p1\nr1 = p2\n-- per measurement\nr2 = t\nr3 = mul r1 r2\nr4 = add r0 r3\n"},
    {"minus and plus to the left", "t-p1-p2",
     "r0 = p1\nr1 = p2\n-- per measurement\nr2 = t\nr3 = sub r2 r0\nr4 = sub r3 r1\n"},
    {"division to the left", "t/p1/p2",
     "r0 = p1\nr1 = p2\n-- per measurement\nr2 = t\nr3 = div r2 r0\nr4 = div r3 r1\n"},
    {"unary minus looser than ^", "-t^2",
     "-- per measurement\nr0 = t\nr1 = pow r0 2\nr2 = neg r1\n"},
    {"unary minus tighter than *", "-2*t",
     "r0 = const 2\nr1 = neg r0\n-- per measurement\nr2 = t\nr3 = mul r1 r2\n"},
    {"unary minus after an operator", "2*-t",
     "r0 = const 2\n-- per measurement\nr1 = t\nr2 = neg r1\nr3 = mul r0 r2\n"},
    {"two minus signs", "--t", "-- per measurement\nr0 = t\nr1 = neg r0\nr2 = neg r1\n"},
    {"^ groups to the right", "p1^3^2", "r0 = p1\nr1 = pow r0 9\n"},
    {"a negative exponent", "t^-1", "-- per measurement\nr0 = t\nr1 = pow r0 -1\n"},
    {"minus in the exponent looser than ^", "t^-2^2",
     "-- per measurement\nr0 = t\nr1 = pow r0 -4\n"},
    {"an exponent in parentheses", "t^(-1)^3", "-- per measurement\nr0 = t\nr1 = pow r0 -1\n"},
    {"exponent 0", "p1^0", "r0 = p1\nr1 = pow r0 0\n"},
    {"a power of a group", "(t-p1)^2",
     "r0 = p1\n-- per measurement\nr1 = t\nr2 = sub r1 r0\nr3 = pow r2 2\n"},
    {"numbers keep their text", "1e-3*p1+.5+5.+2.5E+2",
     "r0 = const 1e-3\nr1 = p1\nr2 = mul r0 r1\nr3 = const .5\nr4 = add r2 r3\n"
     "r5 = const 5.\nr6 = add r4 r5\nr7 = const 2.5E+2\nr8 = add r6 r7\n"},
    {"every function", "exp(log(sqrt(sqr(abs(sin(cos(t)))))))",
     "-- per measurement\nr0 = t\nr1 = cos r0\nr2 = sin r1\nr3 = abs r2\nr4 = sqr r3\n"
     "r5 = sqrt r4\nr6 = log r5\nr7 = exp r6\n"},
    {"white space anywhere", " \tp1 *\n( t ) ",
     "r0 = p1\n-- per measurement\nr1 = t\nr2 = mul r0 r1\n"},
    {"the built-in model, what does not read t once per box", std::string(kBuiltInModel),
     "r0 = const 1\nr1 = const 6.283\nr2 = p2\nr3 = mul r1 r2\nr4 = sqrt r3\nr5 = div r0 r4\n"
     "r6 = const 0.5\nr7 = neg r6\nr8 = p1\nr9 = p2\n-- per measurement\nr10 = t\n"
     "r11 = sub r10 r8\nr12 = sqr r11\nr13 = mul r7 r12\nr14 = div r13 r9\nr15 = exp r14\n"
     "r16 = mul r5 r15\n"},
    {"1000 operations", "t" + repeated("+t", 1000), ""},
    {"nested 100 deep", repeated("(", 100) + "t" + repeated(")", 100),
     "-- per measurement\nr0 = t\n"},
    {"4096 characters", "t" + repeated(" ", 4095), "-- per measurement\nr0 = t\n"},
};

// Endings shared by many messages. They are plain pointers, so the table wraps one side in
// std::string before joining; two pointers cannot be added.
constexpr const char* kOperand = "expected a number, t, p1, p2, a function or '('";
constexpr const char* kOperator = "expected an operator + - * / ^ or the end of the model";

// Columns start at 1. In t+t+... the k-th plus is at column 2k, so the 1001st is at 2002. Minus
// signs apply from the inside out, so the first one written is operation 1001 and column 1 is
// named. Each sqrt( is five characters, so the 101st parenthesis is at column 505. For t^2^31 the
// column is that of the second ^, since 2 and 31 each fit and only 2^31 = 2147483648 passes the
// largest 32-bit integer, 2147483647.
const Case kErrors[] = {
    {"empty", "", std::string("column 1: the model is empty; ") + kOperand},
    {"blank", "   ", std::string("column 4: the model is empty; ") + kOperand},
    {"ends after an operator", "t+", std::string("column 3: the model ends early; ") + kOperand},
    {"unknown name", "x*t",
     "column 1: unknown name 'x'; known names: t, p1, p2, exp, log, sqrt, sqr, abs, sin, cos"},
    {"a third parameter", "t*p3",
     "column 3: unknown name 'p3'; known names: t, p1, p2, exp, log, sqrt, sqr, abs, sin, cos"},
    {"pi", "2*pi*t",
     "column 3: unknown name 'pi'; known names: t, p1, p2, exp, log, sqrt, sqr, abs, sin, cos"},
    {"a name with a letter beyond ASCII", "p\xC3\xA9*t",
     "column 1: unknown name 'p\xC3\xA9'; known names: t, p1, p2, exp, log, sqrt, sqr, abs, sin, "
     "cos"},
    {"a function without parentheses", "exp t", "column 5: expected '(' after exp"},
    {"an unclosed parenthesis", "(t",
     "column 3: expected ')' to close the '(' of column 1; found the end"},
    {"an unclosed call", "sqrt(t*2",
     "column 9: expected ')' to close the '(' of column 5; found the end"},
    {"a parenthesis too many", "t)",
     std::string("column 2: unexpected ')' with no '(' to close; ") + kOperator},
    {"an empty call", "sqrt()", std::string("column 6: unexpected ')'; ") + kOperand},
    {"unary plus", "+t", std::string("column 1: unexpected '+'; ") + kOperand},
    {"two operands side by side", "2t", std::string("column 2: unexpected 't'; ") + kOperator},
    {"a comment", "t # c", std::string("column 3: unexpected '#'; ") + kOperator},
    {"a byte beyond ASCII", "t*\xC3\xA9",
     std::string("column 3: unexpected byte 0xC3; ") + kOperand},
    {"an exponent that is a parameter", "t^p1",
     "column 3: the exponent of ^ must be an integer written in digits, as in t^2 or t^-1"},
    {"a fractional exponent", "t^2.5",
     "column 3: the exponent of ^ must be an integer written in digits, as in t^2 or t^-1"},
    {"an exponent with an exponent part", "t^1e3",
     "column 3: the exponent of ^ must be an integer written in digits, as in t^2 or t^-1"},
    {"an exponent beyond 32 bits", "t^2147483648",
     "column 3: the exponent of ^ is beyond the 32-bit integers"},
    {"a power exponent beyond 32 bits", "t^2^31",
     "column 4: the exponent 2^31 is no integer of 32 bits"},
    {"a power exponent that is no integer", "t^2^-1",
     "column 4: the exponent 2^-1 is no integer of 32 bits"},
    {"a number beyond the doubles", "t*1e999",
     "column 3: the number 1e999 is beyond the range of the doubles"},
    {"a point alone", "t*.", std::string("column 3: a number needs a digit; ") + kOperand},
    {"4097 characters", "t" + repeated(" ", 4096),
     "column 4097: the model is longer than 4096 characters; at most that many are accepted"},
    {"1001 operations", "t" + repeated("+t", 1001),
     "column 2002: more than 1000 operations; at most that many are accepted"},
    {"1001 unary minus signs", repeated("-", 1001) + "t",
     "column 1: more than 1000 operations; at most that many are accepted"},
    {"nested 101 deep", repeated("(", 101) + "t" + repeated(")", 101),
     "column 101: parentheses nested more than 100 deep; at most that many are accepted"},
    {"calls nested 101 deep", repeated("sqrt(", 101) + "t" + repeated(")", 101),
     "column 505: parentheses nested more than 100 deep; at most that many are accepted"},
};

TEST(ModelProgram, ParsesTheGrammar) {
  for (const Case& c : kPrograms) {
    SCOPED_TRACE(c.name);
    // Without a listing to compare, the text only has to parse; on failure the parser's message is
    // printed.
    if (c.outcome.empty()) {
      EXPECT_TRUE(parseModel(c.text).ok()) << outcome(c.text);
    } else {
      EXPECT_EQ(outcome(c.text), c.outcome);
    }
  }
}

TEST(ModelProgram, RefusesWithTheColumn) {
  for (const Case& c : kErrors) {
    SCOPED_TRACE(c.name);
    // The whole message is compared, so a change of wording in the parser needs the same change in
    // the table.
    EXPECT_EQ(outcome(c.text), "error: " + c.outcome);
  }
}

// Each constant keeps its text and the doubles around it.
TEST(ModelProgram, ConstantsAreEnclosedFromTheirText) {
  // One constant that no double equals, one that is a double, and one too small for the doubles.
  // Too small is accepted and enclosed, while 1e999, too large, is refused in the table above.
  const Result<Program> r = parseModel("0.1 + 0.5 + 1e-400");
  ASSERT_TRUE(r.ok());
  const Program& p = r.value();
  // Must hold before the indexing below. The constants are expected in the order of the text.
  ASSERT_EQ(p.constants.size(), 3u);
  EXPECT_EQ(p.constants[0].text, "0.1");
  EXPECT_EQ(p.constants[0].nearest, 0.1);
  EXPECT_LT(p.constants[0].down, p.constants[0].up);
  // The nearest double to 0.1 lies on one side of the true value, so it has to be one of the two
  // bounds; which one is left open.
  EXPECT_TRUE(p.constants[0].down == 0.1 || p.constants[0].up == 0.1);
  // 0.5 is a power of two, so its enclosure has no width.
  EXPECT_EQ(p.constants[1].down, 0.5);
  EXPECT_EQ(p.constants[1].up, 0.5);
  EXPECT_EQ(p.constants[2].down, 0.0);  // below the smallest double, above 0
  EXPECT_GT(p.constants[2].up, 0.0);
}

}  // namespace
