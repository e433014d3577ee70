/*
 * Checks interval arithmetic and elementary functions against tables of hand-derived results,
 * comparing the raw fields of an interval and not just its bounds. A row holds operands and
 * expected fields; a loop or a parameterized test applies the operation and passes the result to
 * hasFields. The raw view matters because a point can come from the point constructor, which
 * leaves a marker in the sup field, or from two equal bounds, which leave the value there. Empty
 * operands need fields that ordinary construction does not give, so a fixture writes them before
 * each of its tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "IntervalFields.h"
#include "IntervalPrinting.h"
#include "interval/Arithmetic.h"
#include "interval/Interval.h"

namespace {

// The expected result is a set of raw fields because equal bounds alone cannot tell a point from a
// proper interval. Rows are copied when handed to ::testing::Values, and copying turns a proper
// interval with equal bounds into a point, so such operands cannot be passed this way.
struct BinaryCase {
  const char* name;
  Interval x;
  Interval y;
  Fields want;
};

// Serves both SCOPED_TRACE and googletest's own printing of test parameters, which would fall back
// to a byte dump of the struct without it.
std::ostream& operator<<(std::ostream& os, const BinaryCase& c) {
  return os << c.name << ": x " << c.x << ", y " << c.y;
}

// The row name becomes part of the test name, so names in the parameterized tables must be unique
// within one instantiation and made of letters and digits. Rows that run through plain loops are
// free to use text such as "[1, 2] + [3, 4]".
std::string rowName(const ::testing::TestParamInfo<BinaryCase>& info) {
  return info.param.name;
}

using BinaryOp = Interval (*)(const Interval&, const Interval&);

struct NamedOp {
  const char* name;
  BinaryOp op;
};

// The order matters: the addition and subtraction tests pick their operator by index 0 and 1. The
// lambdas capture nothing, which is what lets them convert to the plain function pointer in
// NamedOp.
const NamedOp kBinaryOps[] = {
    {"+", [](const Interval& x, const Interval& y) { return x + y; }},
    {"-", [](const Interval& x, const Interval& y) { return x - y; }},
    {"*", [](const Interval& x, const Interval& y) { return x * y; }},
    {"/", [](const Interval& x, const Interval& y) { return x / y; }},
};

// Taking the array by reference lets N be deduced, so a row can be added to a table without
// touching a count.
template <std::size_t N>
void checkBinary(const BinaryCase (&cases)[N], BinaryOp op) {
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c);
    // EXPECT rather than ASSERT, so a failing row does not hide the rows after it; the trace above
    // tells which row it was.
    EXPECT_TRUE(hasFields(op(c.x, c.y), c.want));
  }
}

// Lower bounds are added to lower bounds and upper to upper: [-1, 1] + [1, 2] gives -1 + 1 = 0 and
// 1 + 2 = 3. The rows with one point show that its upper bound is taken as its value, not as the
// marker in its sup field.
TEST(IntervalAddition, SumsLowerAndUpperBounds) {
  const BinaryCase cases[] = {
      {"[1, 2] + [3, 4]", Interval(1.0, 2.0), Interval(3.0, 4.0), properFields(4.0, 6.0)},
      {"point 3 + [1, 2]", Interval(3.0), Interval(1.0, 2.0), properFields(4.0, 5.0)},
      {"[1, 2] + point 3", Interval(1.0, 2.0), Interval(3.0), properFields(4.0, 5.0)},
      {"[-1, 1] + [1, 2]", Interval(-1.0, 1.0), Interval(1.0, 2.0), properFields(0.0, 3.0)},
      // Two points: the point constructor's marker stays in the sup field.
      {"point 3 + point 4", Interval(3.0), Interval(4.0), pointFields(7.0)},
      // Both sums round to 1: the copy rule makes the result a point.
      {"[0, 1e-300] + point 1", Interval(0.0, 1e-300), Interval(1.0), hullPointFields(1.0)},
      {"point 1 + [0, 1e-300]", Interval(1.0), Interval(0.0, 1e-300), hullPointFields(1.0)},
      // The sums are not put in order: [5, 3] after setInf stays as it is.
      {"crossed [5, 3] + point 0", crossed(1.0, 3.0, 5.0), Interval(0.0), properFields(5.0, 3.0)},
  };
  checkBinary(cases, kBinaryOps[0].op);
}

// The lower bound is x's lower minus y's upper, and the upper bound the reverse: [1, 2] - [3, 7]
// gives 1 - 7 = -6 and 2 - 3 = -1. The operands count as independent, so [0, 1] - [0, 1] is [-1,
// 1] and not 0.
TEST(IntervalSubtraction, AddsTheNegatedSecondOperand) {
  const BinaryCase cases[] = {
      {"[0, 1] - [0, 1]", Interval(0.0, 1.0), Interval(0.0, 1.0), properFields(-1.0, 1.0)},
      {"[1, 2] - point 2", Interval(1.0, 2.0), Interval(2.0), properFields(-1.0, 0.0)},
      {"point 2 - [1, 2]", Interval(2.0), Interval(1.0, 2.0), properFields(0.0, 1.0)},
      {"[1, 2] - [3, 7]", Interval(1.0, 2.0), Interval(3.0, 7.0), properFields(-6.0, -1.0)},
      {"point 5 - point 2", Interval(5.0), Interval(2.0), pointFields(3.0)},
      {"point 1 - [0, 1e-300]", Interval(1.0), Interval(0.0, 1e-300), hullPointFields(1.0)},
  };
  checkBinary(cases, kBinaryOps[1].op);
}

// The one-operand counterpart of BinaryCase, shared by the negation test and by the function tests
// that go through checkUnary.
struct UnaryCase {
  const char* name;
  Interval x;
  Fields want;
};

// Unlike addition, negation puts its bounds in order. Crossed [5, 3] swaps and negates to -3 and
// -5, which come out as [-5, -3].
TEST(IntervalNegation, NegatesAndSwapsTheBounds) {
  // Setting the upper bound afterwards is what yields equal bounds still marked proper;
  // Interval(1.0, 1.0) would be a point from the start.
  Interval collapsed(1.0, 2.0);
  collapsed.setSup(1.0);
  const UnaryCase cases[] = {
      {"-[1, 3]", Interval(1.0, 3.0), properFields(-3.0, -1.0)},
      {"-[-2, 5]", Interval(-2.0, 5.0), properFields(-5.0, 2.0)},
      {"-(point 2)", Interval(2.0), pointFields(-2.0)},
      {"-(crossed [5, 3]) is reordered", crossed(1.0, 3.0, 5.0), properFields(-5.0, -3.0)},
  };
  for (const UnaryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", x " << c.x);
    EXPECT_TRUE(hasFields(-c.x, c.want));
  }
  // A proper interval with equal bounds goes through the hull: a point.
  EXPECT_TRUE(hasFields(-collapsed, hullPointFields(-1.0)));
}

// The three sign classes of each operand, with distinct magnitudes so that
// any wrong choice of products shows in the bounds.
class IntervalMultiplication : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(IntervalMultiplication, MatchesItsTableRow) {
  const BinaryCase& c = GetParam();
  EXPECT_TRUE(hasFields(c.x * c.y, c.want)) << c;
}

// With x = [a, b] and y = [c, d], the signs decide which products form the bounds. PosTimesNeg
// takes 3 * -7 = -21 and 2 * -5 = -10. When both are mixed, the lower bound is the smaller of ad
// and bc and the upper the larger of ac and bd: [-2, 3] * [-5, 7] has ad = -14, bc = -15, ac = 10
// and bd = 21, giving [-15, 21]. The row names state which product wins.
INSTANTIATE_TEST_SUITE_P(
    SignRows, IntervalMultiplication,
    ::testing::Values(BinaryCase{"PosTimesPos", Interval(2.0, 3.0), Interval(5.0, 7.0),
                                 properFields(10.0, 21.0)},
                      BinaryCase{"PosTimesNeg", Interval(2.0, 3.0), Interval(-7.0, -5.0),
                                 properFields(-21.0, -10.0)},
                      BinaryCase{"PosTimesMixed", Interval(2.0, 3.0), Interval(-5.0, 7.0),
                                 properFields(-15.0, 21.0)},
                      BinaryCase{"NegTimesPos", Interval(-3.0, -2.0), Interval(5.0, 7.0),
                                 properFields(-21.0, -10.0)},
                      BinaryCase{"NegTimesNeg", Interval(-3.0, -2.0), Interval(-7.0, -5.0),
                                 properFields(10.0, 21.0)},
                      BinaryCase{"NegTimesMixed", Interval(-3.0, -2.0), Interval(-5.0, 7.0),
                                 properFields(-21.0, 15.0)},
                      BinaryCase{"MixedTimesPos", Interval(-2.0, 3.0), Interval(5.0, 7.0),
                                 properFields(-14.0, 21.0)},
                      BinaryCase{"MixedTimesNeg", Interval(-2.0, 3.0), Interval(-7.0, -5.0),
                                 properFields(-21.0, 14.0)},
                      // Both mixed: each of the four candidates wins once.
                      BinaryCase{"MixedTimesMixedLowerBcUpperBd", Interval(-2.0, 3.0),
                                 Interval(-5.0, 7.0), properFields(-15.0, 21.0)},
                      BinaryCase{"MixedTimesMixedLowerAdUpperAc", Interval(-3.0, 2.0),
                                 Interval(-5.0, 7.0), properFields(-21.0, 15.0)},
                      BinaryCase{"MixedTimesMixedLowerAdUpperBd", Interval(-2.0, 3.0),
                                 Interval(-1.0, 7.0), properFields(-14.0, 21.0)},
                      BinaryCase{"MixedTimesMixedLowerBcUpperAc", Interval(-3.0, 2.0),
                                 Interval(-7.0, 1.0), properFields(-14.0, 21.0)}),
    rowName);

// A zero bound must still give the tight result: [0, 3] * [-5, 7] is 3 * -5 = -15 to 3 * 7 = 21,
// and [-3, 0] * [5, 7] ends at 0 because 0 times either bound of y is 0.
INSTANTIATE_TEST_SUITE_P(
    Examples, IntervalMultiplication,
    ::testing::Values(BinaryCase{"OneTwoTimesThreeFour", Interval(1.0, 2.0), Interval(3.0, 4.0),
                                 properFields(3.0, 8.0)},
                      BinaryCase{"NegTimesThreeFour", Interval(-2.0, -1.0), Interval(3.0, 4.0),
                                 properFields(-8.0, -3.0)},
                      BinaryCase{"NegTimesNegExample", Interval(-2.0, -1.0), Interval(-4.0, -3.0),
                                 properFields(3.0, 8.0)},
                      BinaryCase{"PosTimesMixedExample", Interval(2.0, 3.0), Interval(-4.0, 5.0),
                                 properFields(-12.0, 15.0)},
                      BinaryCase{"MixedTimesMixedExample", Interval(-1.0, 2.0), Interval(-3.0, 4.0),
                                 properFields(-6.0, 8.0)},
                      // Bounds at 0 fall into the row of the non-strict test.
                      BinaryCase{"ZeroLowerTimesMixed", Interval(0.0, 3.0), Interval(-5.0, 7.0),
                                 properFields(-15.0, 21.0)},
                      BinaryCase{"ZeroUpperTimesPos", Interval(-3.0, 0.0), Interval(5.0, 7.0),
                                 properFields(-21.0, 0.0)},
                      BinaryCase{"PosTimesZeroUpper", Interval(2.0, 3.0), Interval(-7.0, 0.0),
                                 properFields(-21.0, 0.0)}),
    rowName);

// A point mixed with a proper interval must supply its value for both bounds; reading the marker
// from its sup field would show here at once. A negative point swaps the ends: [-5, 7] * -2 gives
// 7 * -2 = -14 and -5 * -2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Points, IntervalMultiplication,
    ::testing::Values(
        // Two points: one product, through the point constructor.
        BinaryCase{"PointTimesPoint", Interval(3.0), Interval(4.0), pointFields(12.0)},
        BinaryCase{"PointZeroTimesPoint", Interval(0.0), Interval(5.0), pointFields(0.0)},
        BinaryCase{"PointTimesMixed", Interval(2.0), Interval(-5.0, 7.0),
                   properFields(-10.0, 14.0)},
        BinaryCase{"MixedTimesNegativePoint", Interval(-5.0, 7.0), Interval(-2.0),
                   properFields(-14.0, 10.0)},
        BinaryCase{"NegativePointTimesPos", Interval(-2.0), Interval(5.0, 7.0),
                   properFields(-14.0, -10.0)}),
    rowName);

// The point 0 times [-1, 3]: the row gives -0 and 0, which the hull
// constructor takes as equal, so the product is a point.
TEST(IntervalMultiplicationZero, PointZeroTimesMixedIsAPoint) {
  // The lower bound is 0 * -1 = -0 and the upper 0 * 3 = 0. hasFields accepts -0 where 0.0 is
  // expected, so the signs are checked separately with signbit. The sup field holds the computed 0
  // here, not the marker that a product of two points would leave.
  const Interval r = Interval(0.0) * Interval(-1.0, 3.0);
  EXPECT_TRUE(hasFields(r, {0.0, 0.0, false, false}));
  EXPECT_TRUE(std::signbit(r.inf())) << r;
  EXPECT_FALSE(std::signbit(r.supField())) << r;
}

// A suite of its own, so the division tables are not run through the multiplication test.
class IntervalDivision : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(IntervalDivision, MatchesItsTableRow) {
  const BinaryCase& c = GetParam();
  EXPECT_TRUE(hasFields(c.x / c.y, c.want)) << c;
}

// The lower bound of x is divided by the far or near end of y depending on its sign: [1, 2] / [4,
// 8] is 1/8 to 2/4, while [-1, 2] / [2, 4] is -1/2 to 2/2. The divisors are powers of two, so the
// quotients are exact and do not depend on rounding. In PosOverTinyPos the upper bound 2 / 2^-1000
// = 2^1001 is still finite.
INSTANTIATE_TEST_SUITE_P(
    PositiveDivisor, IntervalDivision,
    ::testing::Values(
        BinaryCase{"PosOverPos", Interval(1.0, 2.0), Interval(4.0, 8.0), properFields(0.125, 0.5)},
        BinaryCase{"NegOverPos", Interval(-2.0, -1.0), Interval(4.0, 8.0),
                   properFields(-0.5, -0.125)},
        BinaryCase{"MixedOverPos", Interval(-1.0, 2.0), Interval(2.0, 4.0),
                   properFields(-0.5, 1.0)},
        BinaryCase{"ZeroLowerOverPos", Interval(0.0, 2.0), Interval(4.0, 8.0),
                   properFields(0.0, 0.5)},
        BinaryCase{"ZeroUpperOverPos", Interval(-2.0, 0.0), Interval(4.0, 8.0),
                   properFields(-0.5, 0.0)},
        BinaryCase{"PointOverPos", Interval(2.0), Interval(4.0, 8.0), properFields(0.25, 0.5)},
        BinaryCase{"NegativePointOverPos", Interval(-1.0), Interval(2.0, 4.0),
                   properFields(-0.5, -0.25)},
        BinaryCase{"PointZeroOverPos", Interval(0.0), Interval(1.0, 2.0), hullPointFields(0.0)},
        // A tiny positive lower bound does not count as containing 0.
        BinaryCase{"PosOverTinyPos", Interval(1.0, 2.0), Interval(0x1p-1000, 1.0),
                   properFields(1.0, 0x1p1001)}),
    rowName);

// A negative divisor reverses the order, so the lower result comes from x's upper bound: [1, 2] /
// [-8, -4] is 2 / -4 = -0.5 to 1 / -8 = -0.125. A mixed x uses the divisor's end nearest 0 for
// both: [-1, 2] / [-4, -2] is 2 / -2 = -1 to -1 / -2 = 0.5.
INSTANTIATE_TEST_SUITE_P(
    NegativeDivisor, IntervalDivision,
    ::testing::Values(BinaryCase{"PosOverNeg", Interval(1.0, 2.0), Interval(-8.0, -4.0),
                                 properFields(-0.5, -0.125)},
                      BinaryCase{"NegOverNeg", Interval(-2.0, -1.0), Interval(-4.0, -2.0),
                                 properFields(0.25, 1.0)},
                      BinaryCase{"MixedOverNeg", Interval(-1.0, 2.0), Interval(-4.0, -2.0),
                                 properFields(-1.0, 0.5)},
                      BinaryCase{"ZeroUpperOverNeg", Interval(-2.0, 0.0), Interval(-8.0, -4.0),
                                 properFields(0.0, 0.5)}),
    rowName);

// Every divisor that contains or touches 0 gives the whole line, whatever x is.
INSTANTIATE_TEST_SUITE_P(
    DivisorContainsZero, IntervalDivision,
    ::testing::Values(
        BinaryCase{"OverMixed", Interval(1.0, 2.0), Interval(-1.0, 1.0), wholeLineFields()},
        BinaryCase{"OverZeroLower", Interval(1.0, 2.0), Interval(0.0, 1.0), wholeLineFields()},
        BinaryCase{"OverZeroUpper", Interval(1.0, 2.0), Interval(-1.0, 0.0), wholeLineFields()},
        BinaryCase{"NegOverZeroUpper", Interval(-2.0, -1.0), Interval(-3.0, 0.0),
                   wholeLineFields()},
        BinaryCase{"MixedOverZeroLower", Interval(-1.0, 2.0), Interval(0.0, 1.0),
                   wholeLineFields()},
        BinaryCase{"PointOverMixed", Interval(0.0), Interval(-1.0, 1.0), wholeLineFields()},
        BinaryCase{"OverPointZero", Interval(1.0, 2.0), Interval(0.0), wholeLineFields()},
        BinaryCase{"OverPointMinusZero", Interval(1.0, 2.0), Interval(-0.0), wholeLineFields()},
        BinaryCase{"OverHullPointZero", Interval(1.0, 2.0), Interval(0.0, 0.0), wholeLineFields()},
        BinaryCase{"PointZeroOverPointZero", Interval(0.0), Interval(0.0), wholeLineFields()}),
    rowName);

// A point divisor v: the point 1/v (rounded once) times x.
INSTANTIATE_TEST_SUITE_P(
    PointDivisor, IntervalDivision,
    ::testing::Values(BinaryCase{"OverPointFour", Interval(1.0, 2.0), Interval(4.0),
                                 properFields(0.25, 0.5)},
                      BinaryCase{"OverNegativePoint", Interval(1.0, 2.0), Interval(-4.0),
                                 properFields(-0.5, -0.25)},
                      BinaryCase{"MixedOverNegativePoint", Interval(-1.0, 2.0), Interval(-2.0),
                                 properFields(-1.0, 0.5)},
                      // 0.1 * 3 and 0.1 * 6, not 3 / 10 = 0.3 and 6 / 10 = 0.6.
                      BinaryCase{"ReciprocalRoundedFirst", Interval(3.0, 6.0), Interval(10.0),
                                 properFields(0.30000000000000004, 0.6000000000000001)},
                      BinaryCase{"PointOverPoint", Interval(3.0), Interval(10.0),
                                 pointFields(0.30000000000000004)},
                      BinaryCase{"OverHullPoint", Interval(1.0, 2.0), Interval(4.0, 4.0),
                                 properFields(0.25, 0.5)}),
    rowName);

// Empty operands: the result is a copy of the first empty operand, checked on
// raw fields. One of them is proper with equal bounds, so its copy is a point.
class IntervalEmptyOperand : public ::testing::Test {
 protected:
  // Pairs an empty operand with the fields its copy must show. The two differ for the collapsed
  // [1, 1], whose proper flag is lost in copying.
  struct EmptyValue {
    const char* name;
    Interval value;
    Fields copy;
  };

  // The entries are filled by index, so this must stay in step with the order of empties_ below.
  // The raw writes come last, after any copying, so that the first entry keeps its proper flag. If
  // the sqrt result did not have the expected fields, the fatal ASSERT would keep the test body
  // from running on a wrong operand.
  void SetUp() override {
    setRaw(empties_[0].value, {1.0, 1.0, true, true});
    setRaw(empties_[1].value, {3.0, 5.0, true, true});
    empties_[2].value = sqrt(Interval(-9.0, -4.0));
    ASSERT_TRUE(hasFields(empties_[2].value, {0.0, -999.0, false, true}));
  }

  // Interval() merely holds the place until SetUp writes the operand; the name and the expected
  // copy are final here.
  EmptyValue empties_[3] = {
      {"collapsed empty [1, 1]", Interval(), {1.0, 1.0, false, true}},
      {"empty [3, 5]", Interval(), {3.0, 5.0, true, true}},
      {"empty from sqrt", Interval(), {0.0, -999.0, false, true}},
  };
  // Non-empty partners, including a zero point divisor and a divisor
  // containing 0.
  const Interval partners_[4] = {Interval(1.0, 2.0), Interval(0.0), Interval(-1.0, 1.0),
                                 Interval(4.0)};
};

// The partners 0 and [-1, 1] make the order of checks in division visible: the empty operand has
// to be noticed before the divisor is tested for 0, or the whole line would come back in place of
// the copy.
TEST_F(IntervalEmptyOperand, EmptyFirstOperandIsCopied) {
  for (const NamedOp& op : kBinaryOps) {
    // Bound by reference on purpose: copying the element would apply the copy rule to its value
    // and turn the collapsed operand into a point before the operator saw it.
    for (const EmptyValue& e : empties_) {
      for (const Interval& y : partners_) {
        SCOPED_TRACE(::testing::Message() << e.name << ' ' << op.name << ' ' << y);
        EXPECT_TRUE(hasFields(op.op(e.value, y), e.copy));
      }
    }
  }
}

// Subtraction adds the negated second operand, so this result relies on the negation of an empty
// also being a copy. With plain negation, [3, 5] would come back as [-5, -3].
TEST_F(IntervalEmptyOperand, EmptySecondOperandIsCopiedAsItStands) {
  // For subtraction too: the empty [3, 5] comes back as [3, 5], not negated.
  for (const NamedOp& op : kBinaryOps) {
    for (const EmptyValue& e : empties_) {
      for (const Interval& x : partners_) {
        SCOPED_TRACE(::testing::Message() << x << ' ' << op.name << ' ' << e.name);
        EXPECT_TRUE(hasFields(op.op(x, e.value), e.copy));
      }
    }
  }
}

// The three empties have different fields, so a result copied from the second operand would not
// pass for the first. The loops also pair an empty with itself, where the two cannot be told
// apart.
TEST_F(IntervalEmptyOperand, BothEmptyGivesACopyOfTheFirst) {
  for (const NamedOp& op : kBinaryOps) {
    for (const EmptyValue& e1 : empties_) {
      for (const EmptyValue& e2 : empties_) {
        SCOPED_TRACE(::testing::Message() << e1.name << ' ' << op.name << ' ' << e2.name);
        EXPECT_TRUE(hasFields(op.op(e1.value, e2.value), e1.copy));
      }
    }
  }
}

TEST_F(IntervalEmptyOperand, NegationOfAnEmptyIsACopy) {
  for (const EmptyValue& e : empties_) {
    SCOPED_TRACE(e.name);
    EXPECT_TRUE(hasFields(-e.value, e.copy));
  }
}

// Function is a template parameter so that a lambda can be passed as it is. Callers wrap the
// function in one because a bare name such as sqrt may stand for several overloads, from which the
// type could not be deduced.
template <typename Function, std::size_t N>
void checkUnary(const UnaryCase (&cases)[N], Function f) {
  for (const UnaryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", x " << c.x);
    EXPECT_TRUE(hasFields(f(c.x), c.want));
  }
}

// With 0 inside, the lower bound is 0 and the upper the larger square: [-3, 2] gives 9 and 4,
// hence [0, 9]. This is tighter than x * x, which treats the factors as independent and would give
// [-6, 9].
TEST(IntervalSqr, RangeOfTheSquare) {
  const UnaryCase cases[] = {
      {"[-3, 2]", Interval(-3.0, 2.0), properFields(0.0, 9.0)},
      {"[-2, 3]", Interval(-2.0, 3.0), properFields(0.0, 9.0)},
      {"[-2, 2]", Interval(-2.0, 2.0), properFields(0.0, 4.0)},
      {"[-3, -2] is reordered", Interval(-3.0, -2.0), properFields(4.0, 9.0)},
      {"[2, 3]", Interval(2.0, 3.0), properFields(4.0, 9.0)},
      {"[0, 2]", Interval(0.0, 2.0), properFields(0.0, 4.0)},
      {"[-2, 0]", Interval(-2.0, 0.0), properFields(0.0, 4.0)},
      {"point -3", Interval(-3.0), pointFields(9.0)},
      {"point 0", Interval(0.0), pointFields(0.0)},
  };
  checkUnary(cases, [](const Interval& x) { return sqr(x); });
}

// A negative lower bound is raised to 0, so [-4, 9] gives [0, 3]; an interval wholly below 0 gives
// the empty result, while [-1, 0] still holds 0 and gives a point. Points pass through both bounds
// here, so point 4 yields a hull point with 2 in its sup field and not the marker.
TEST(IntervalSqrt, CutsOffThePartBelowZero) {
  const UnaryCase cases[] = {
      {"[4, 9]", Interval(4.0, 9.0), properFields(2.0, 3.0)},
      {"[2, 3]", Interval(2.0, 3.0), properFields(std::sqrt(2.0), std::sqrt(3.0))},
      {"[-4, 9]", Interval(-4.0, 9.0), properFields(0.0, 3.0)},
      {"[0, 4]", Interval(0.0, 4.0), properFields(0.0, 2.0)},
      {"[-1, 0] is the point 0", Interval(-1.0, 0.0), hullPointFields(0.0)},
      {"point 4 reads its bound through sup", Interval(4.0), hullPointFields(2.0)},
      {"point 0", Interval(0.0), hullPointFields(0.0)},
      {"[-9, -4] is empty", Interval(-9.0, -4.0), {0.0, -999.0, false, true}},
      {"point -1 is empty", Interval(-1.0), {0.0, -999.0, false, true}},
  };
  checkUnary(cases, [](const Interval& x) { return sqrt(x); });
}

// A bound is capped when it is strictly above 20, and the test looks at the exponent, not at the
// exponential. The cap kBig lies between e^18 and e^19, so for [18, 21] the bounds stay in order,
// whereas for [19, 21] the capped upper value is below e^19 and the two are swapped.
TEST(IntervalExp, CapsOnlyBoundsAboveTwenty) {
  // The smallest double above 20, which together with the row for 20 itself pins the comparison as
  // strict.
  const double up20 = std::nextafter(20.0, 21.0);
  const UnaryCase cases[] = {
      {"[0, 1]", Interval(0.0, 1.0), properFields(1.0, std::exp(1.0))},
      {"[-1, 2]", Interval(-1.0, 2.0), properFields(std::exp(-1.0), std::exp(2.0))},
      {"point 0", Interval(0.0), pointFields(1.0)},
      {"point 20 is not capped", Interval(20.0), pointFields(std::exp(20.0))},
      {"[-1, 20] is not capped", Interval(-1.0, 20.0),
       properFields(std::exp(-1.0), std::exp(20.0))},
      // Between 18.42 and 20 the exponential already exceeds the cap.
      {"[18, 19] above the cap value, uncapped", Interval(18.0, 19.0),
       properFields(std::exp(18.0), std::exp(19.0))},
      {"point just above 20", Interval(up20), pointFields(kBig)},
      {"point 25", Interval(25.0), pointFields(kBig)},
      {"[21, 22] is the point cap", Interval(21.0, 22.0), hullPointFields(kBig)},
      {"[just above 20, 22]", Interval(up20, 22.0), hullPointFields(kBig)},
      // The hull orders the capped upper value below e^a.
      {"[19, 21] is [cap, e^19]", Interval(19.0, 21.0), properFields(kBig, std::exp(19.0))},
      {"[20, 21] is [cap, e^20]", Interval(20.0, 21.0), properFields(kBig, std::exp(20.0))},
      {"[18, 21] is [e^18, cap]", Interval(18.0, 21.0), properFields(std::exp(18.0), kBig)},
  };
  checkUnary(cases, [](const Interval& x) { return exp(x); });
}

// A lower bound at or below 0 is replaced by -kBig, as the logarithm has no finite value there.
// The upper bound must be above 0: [-2, 0] is empty, unlike sqrt, where an interval ending at 0
// gives a point.
TEST(IntervalLog, StartsAtTheMarkerWhereZeroIsReachedAndIsEmptyBelow) {
  Interval empty(2.0, 3.0);
  // The bounds are positive and distinct, so a logarithm taken in spite of the flag would show as
  // log 2 and log 3, and the copy keeps its proper flag.
  empty.setEmpty(true);
  const UnaryCase cases[] = {
      {"[1, 2]", Interval(1.0, 2.0), properFields(0.0, std::log(2.0))},
      {"[0, 1] starts at the marker", Interval(0.0, 1.0), properFields(-kBig, 0.0)},
      {"[-1, 2] starts at the marker", Interval(-1.0, 2.0), properFields(-kBig, std::log(2.0))},
      {"point 1 is the point 0", Interval(1.0), hullPointFields(0.0)},
      {"[-2, 0] is empty", Interval(-2.0, 0.0), {0.0, -999.0, false, true}},
      {"an empty is copied", empty, {2.0, 3.0, true, true}},
  };
  checkUnary(cases, [](const Interval& x) { return log(x); });
}

// An odd power keeps the order, so [-2, 3] cubed is just -8 to 27. For an even power the ends give
// 16 and 81, and 0 replaces the lower one because x crosses 0; [-3, -2] does not cross it, so its
// 81 and 16 are merely put in order.
TEST(IntervalPow, EvenPowersAcrossZeroStartAtZero) {
  const UnaryCase cubes[] = {
      {"[-2, 3]", Interval(-2.0, 3.0), properFields(-8.0, 27.0)},
      {"[-3, -2]", Interval(-3.0, -2.0), properFields(-27.0, -8.0)},
      {"point 2", Interval(2.0), pointFields(8.0)},
  };
  checkUnary(cubes, [](const Interval& x) { return pow(x, 3); });
  const UnaryCase fourths[] = {
      {"[-2, 3] starts at 0", Interval(-2.0, 3.0), properFields(0.0, 81.0)},
      {"[-3, -2] is reordered", Interval(-3.0, -2.0), properFields(16.0, 81.0)},
      {"[1, 2]", Interval(1.0, 2.0), properFields(1.0, 16.0)},
  };
  checkUnary(fourths, [](const Interval& x) { return pow(x, 4); });
  const UnaryCase zeroth[] = {{"[-2, 3]^0 is the point 1", Interval(-2.0, 3.0), pointFields(1.0)}};
  checkUnary(zeroth, [](const Interval& x) { return pow(x, 0); });
  const UnaryCase first[] = {{"[-2, 3]^1 is a copy", Interval(-2.0, 3.0), properFields(-2.0, 3.0)}};
  checkUnary(first, [](const Interval& x) { return pow(x, 1); });
}

// When 0 lies inside, the lower bound is 0 and the upper the larger magnitude: [-3, 2] gives
// max(3, 2) = 3. A point goes through the point constructor, so its sup field holds the marker.
TEST(IntervalAbs, FoldsTheNegativePart) {
  const UnaryCase cases[] = {
      {"[-3, 2]", Interval(-3.0, 2.0), properFields(0.0, 3.0)},
      {"[-3, -2]", Interval(-3.0, -2.0), properFields(2.0, 3.0)},
      {"[2, 3] is a copy", Interval(2.0, 3.0), properFields(2.0, 3.0)},
      {"point -2", Interval(-2.0), pointFields(2.0)},
  };
  checkUnary(cases, [](const Interval& x) { return abs(x); });
}

// The bounds start from the values at the ends and widen to an extreme lying between them. [1, 2]
// holds pi/2, about 1.571, so the upper bound is 1 and the lower is sin 1, smaller than sin 2. [3,
// 4] holds pi, so the cosine reaches -1. The interval at 2e9 is just 1 wide, too narrow to hold
// both extremes, so its [-1, 1] comes from the limit on magnitude.
TEST(IntervalSinCos, AddTheExtremesThatMayLieInsideAndSpanAllBeyondTheLimits) {
  const UnaryCase sines[] = {
      {"[0, 1]", Interval(0.0, 1.0), properFields(0.0, std::sin(1.0))},
      {"[1, 2] reaches 1", Interval(1.0, 2.0), properFields(std::sin(1.0), 1.0)},
      {"[0, 6] is [-1, 1]", Interval(0.0, 6.0), properFields(-1.0, 1.0)},
      {"beyond 1e9 is [-1, 1]", Interval(2e9, 2e9 + 1), properFields(-1.0, 1.0)},
      {"point 1", Interval(1.0), pointFields(std::sin(1.0))},
  };
  checkUnary(sines, [](const Interval& x) { return sin(x); });
  const UnaryCase cosines[] = {
      {"[3, 4] reaches -1", Interval(3.0, 4.0), properFields(-1.0, std::cos(4.0))},
      {"[-1, 1] reaches 1", Interval(-1.0, 1.0), properFields(std::cos(1.0), 1.0)},
      {"point 0", Interval(0.0), pointFields(1.0)},
  };
  checkUnary(cosines, [](const Interval& x) { return cos(x); });
}

// Has its own type and loop because the amount varies by row, which checkUnary has no place for.
struct InflateCase {
  const char* name;
  Interval x;
  double eps;
  Fields want;
};

// The new bounds are lower - eps and upper + eps, put in order afterwards: [1, 2] by -1 gives 2
// and 1, which become [1, 2] again. The empty flag survives even when the bounds meet, as in [1,
// 2] by -0.5. The empty from sqrt counts as a point at 0, so it widens to [-1, 1] and its marker
// -999 does not enter the sum.
TEST(IntervalInflate, WidensBothBoundsAndKeepsTheEmptyFlag) {
  const InflateCase cases[] = {
      {"[1, 2] by 0.5", Interval(1.0, 2.0), 0.5, properFields(0.5, 2.5)},
      {"point 3 by 1 reads its bound through sup", Interval(3.0), 1.0, properFields(2.0, 4.0)},
      {"point 3 by 0 stays a point", Interval(3.0), 0.0, hullPointFields(3.0)},
      {"[0, 4] by -1 shrinks", Interval(0.0, 4.0), -1.0, properFields(1.0, 3.0)},
      {"[1, 2] by -1: the bounds cross and are reordered", Interval(1.0, 2.0), -1.0,
       properFields(1.0, 2.0)},
      {"[1, 2] by -0.5 meets in a point", Interval(1.0, 2.0), -0.5, hullPointFields(1.5)},
      {"empty [1, 2] by 1", emptied(Interval(1.0, 2.0)), 1.0, {0.0, 3.0, true, true}},
      {"empty [1, 2] by -0.5", emptied(Interval(1.0, 2.0)), -0.5, {1.5, 1.5, false, true}},
      {"empty from sqrt by 1", sqrt(Interval(-1.0)), 1.0, {-1.0, 1.0, true, true}},
  };
  for (const InflateCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", x " << c.x);
    EXPECT_TRUE(hasFields(inflate(c.x, c.eps), c.want));
  }
}

}  // namespace
