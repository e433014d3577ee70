// The MPFI evaluator is the yardstick of the other evaluators' tests, so a
// looser or wrong one would pass them all: here it is held to ranges worked
// out by hand, to each bound's rounding direction at a precision low enough
// for the direction to show, and to its "inside" where the precision cannot
// tell.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "certify/ModelMpfi.h"
#include "model/Decimal.h"
#include "model/Program.h"
#include "support/ModelText.h"

namespace {

constexpr int kExact = 200;
// 1/3, 343, 625, 2401, log 3 and sqrt 2 are not 8-bit numbers, the boxes'
// bounds are: a bound rounded inward comes out on the wrong side of the
// exact one.
constexpr int kLow = 8;
constexpr double kInf = INFINITY;

std::string shown(const MpfiEnclosure& e) {
  if (e.empty) {
    return std::string("empty") + (e.total ? " total" : " partial");
  }
  return "[" + num(e.lower) + ", " + num(e.upper) + "]" + (e.total ? " total" : " partial");
}

struct Range {
  const char* name;
  const char* model;
  double p1Lower, p1Upper, p2Lower, p2Upper;
  double lower, upper;  // the exact range over the part where it is defined
  bool empty;           // defined nowhere on the box
  bool total;           // defined everywhere on it
};

// At t = 1.
const Range kRanges[] = {
    // Quotients by a divisor with 0 at one end: a half line when the
    // dividend keeps one sign.
    {"PositiveOverZeroToThree", "p1/p2", 1, 2, 0, 3, 1.0 / 3, kInf, false, false},
    {"NegativeOverZeroToThree", "p1/p2", -2, -1, 0, 3, -kInf, -1.0 / 3, false, false},
    {"PositiveOverMinusThreeToZero", "p1/p2", 1, 2, -3, 0, -kInf, -1.0 / 3, false, false},
    {"NegativeOverMinusThreeToZero", "p1/p2", -2, -1, -3, 0, 1.0 / 3, kInf, false, false},
    {"BothSignsOverZeroToThree", "p1/p2", -1, 2, 0, 3, -kInf, kInf, false, false},
    {"ZeroOverZeroToThree", "p1/p2", 0, 0, 0, 3, 0, 0, false, false},
    {"OverZeroAlone", "p1/p2", 1, 2, 0, 0, 0, 0, true, false},
    {"OverZeroInside", "p1/p2", 1, 2, -1, 3, -kInf, kInf, false, false},
    {"OverPositive", "p1/p2", 1, 2, 3, 4, 0.25, 2.0 / 3, false, true},
    {"NegativeOverTimeToZero", "p1/(p2 - t)", -2, -1, 1, 4, -kInf, -1.0 / 3, false, false},
    // Integer powers: odd and even, each sign, 0 inside, negative exponents.
    {"OddOfPositive", "p1^3", 5, 7, 1, 1, 125, 343, false, true},
    {"OddOfNegative", "p1^3", -7, -5, 1, 1, -343, -125, false, true},
    {"OddAcrossZero", "p1^3", -7, 5, 1, 1, -343, 125, false, true},
    {"EvenOfPositive", "p1^4", 5, 7, 1, 1, 625, 2401, false, true},
    {"EvenOfNegative", "p1^4", -7, -5, 1, 1, 625, 2401, false, true},
    {"EvenAcrossZeroWiderBelow", "p1^4", -7, 5, 1, 1, 0, 2401, false, true},
    {"EvenAcrossZeroWiderAbove", "p1^4", -5, 7, 1, 1, 0, 2401, false, true},
    {"ZerothPower", "p1^0", -1, 2, 1, 1, 1, 1, false, true},
    {"NegativeOddOfPositive", "p1^-3", 2, 3, 1, 1, 1.0 / 27, 0.125, false, true},
    {"NegativeOddFromZero", "p1^-3", 0, 3, 1, 1, 1.0 / 27, kInf, false, false},
    {"NegativeOddToZero", "p1^-3", -3, 0, 1, 1, -kInf, -1.0 / 27, false, false},
    {"NegativeOddAcrossZero", "p1^-3", -1, 2, 1, 1, -kInf, kInf, false, false},
    {"NegativeEvenAcrossZero", "p1^-2", -1, 2, 1, 1, 0.25, kInf, false, false},
    // log and sqrt at and below 0.
    {"LogOfPositive", "log(p1)", 1, 3, 1, 1, 0, std::log(3.0), false, true},
    {"LogFromZero", "log(p1)", 0, 3, 1, 1, -kInf, std::log(3.0), false, false},
    {"LogAcrossZero", "log(p1)", -1, 3, 1, 1, -kInf, std::log(3.0), false, false},
    {"LogUpToZero", "log(p1)", -1, 0, 1, 1, 0, 0, true, false},
    {"LogOfZero", "log(p1)", 0, 0, 1, 1, 0, 0, true, false},
    {"SqrtFromZero", "sqrt(p1)", 0, 2, 1, 1, 0, std::sqrt(2.0), false, true},
    {"SqrtAcrossZero", "sqrt(p1)", -1, 2, 1, 1, 0, std::sqrt(2.0), false, false},
    {"SqrtUpToZero", "sqrt(p1)", -1, 0, 1, 1, 0, 0, false, false},
    {"SqrtOfNegative", "sqrt(p1)", -2, -1, 1, 1, 0, 0, true, false},
    // Partial definedness carried through each kind of operand.
    {"PartialSecondOperand", "1 + sqrt(p1)", -1, 4, 1, 1, 1, 3, false, false},
    {"PartialFirstOperand", "sqrt(p1) * p2", -1, 4, 1, 2, 0, 4, false, false},
    {"PartialOperandOfNegation", "-sqrt(p1)", -1, 4, 1, 1, -2, 0, false, false},
    {"PartialOperandOfExp", "exp(log(p1))", 0, 2, 1, 1, 0, 2, false, false},
    {"PartialAndEmptyOperands", "sqrt(p1) + sqrt(p1 - 8)", -1, 4, 1, 1, 0, 0, true, false},
};

class MpfiRange : public testing::TestWithParam<Range> {
 protected:
  MpfiEnclosure at(int bits) {
    const Range& c = GetParam();
    MpfiEvaluator e(program_, bits);
    e.load(c.p1Lower, c.p1Upper, c.p2Lower, c.p2Upper);
    return e.at(decimal("1"));
  }

  Program program_ = parsed(GetParam().model);
};

// An exact bound is the double it is (0, the unbounded ones, integers);
// another one, such as 1/3, lies within an ulp of it.
bool near(double got, double exact, double tolerance) {
  if (exact == 0 || std::isinf(exact)) {
    return got == exact;
  }
  return std::fabs(got - exact) <= tolerance * std::fabs(exact);
}

TEST_P(MpfiRange, IsTheExactRangeAt200Bits) {
  const Range& c = GetParam();
  const MpfiEnclosure y = at(kExact);
  EXPECT_EQ(y.empty, c.empty) << shown(y);
  EXPECT_EQ(y.total, c.total) << shown(y);
  if (!c.empty) {
    EXPECT_TRUE(near(y.lower, c.lower, 1e-15)) << shown(y) << " against " << num(c.lower);
    EXPECT_TRUE(near(y.upper, c.upper, 1e-15)) << shown(y) << " against " << num(c.upper);
  }
}

// The doubles read back are the nearest outward ones: they enclose the
// 200-bit range, and a step inward at either end no longer does (an empty
// range is enclosed by nothing).
TEST_P(MpfiRange, IsReadBackToTheNearestDoublesOutward) {
  const Range& c = GetParam();
  MpfiEvaluator e(program_, kExact);
  e.load(c.p1Lower, c.p1Upper, c.p2Lower, c.p2Upper);
  const MpfiEnclosure y = e.at(decimal("1"));
  if (c.empty) {
    EXPECT_FALSE(e.enclosedBy(-kInf, kInf)) << "nothing to enclose";
    return;
  }
  EXPECT_TRUE(e.enclosedBy(y.lower, y.upper)) << shown(y);
  EXPECT_FALSE(e.enclosedBy(std::nextafter(y.lower, kInf), y.upper)) << shown(y);
  EXPECT_FALSE(e.enclosedBy(y.lower, std::nextafter(y.upper, -kInf))) << shown(y);
}

// Each bound rounded outward: the 8-bit enclosure holds the 200-bit one,
// and stays within a few 8-bit steps of it.
TEST_P(MpfiRange, EnclosesItAtALowPrecision) {
  const MpfiEnclosure exact = at(kExact);
  const MpfiEnclosure y = at(kLow);
  EXPECT_EQ(y.empty, exact.empty) << shown(y);
  EXPECT_EQ(y.total, exact.total) << shown(y);
  if (!exact.empty && !y.empty) {
    EXPECT_LE(y.lower, exact.lower) << shown(y) << " against " << shown(exact);
    EXPECT_GE(y.upper, exact.upper) << shown(y) << " against " << shown(exact);
    EXPECT_TRUE(near(y.lower, exact.lower, 0x1p-5)) << shown(y) << " against " << shown(exact);
    EXPECT_TRUE(near(y.upper, exact.upper, 0x1p-5)) << shown(y) << " against " << shown(exact);
  }
}

std::string rangeName(const testing::TestParamInfo<Range>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Ranges, MpfiRange, testing::ValuesIn(kRanges), rangeName);

// "inside" at a precision that cannot tell: at 8 bits the decimal 0.1 is
// [0.099609375, 0.10009765625], and a prediction reaching into that
// enclosure may or may not be inside. The double 0.1 lies above the decimal
// 0.1 by 5.6e-18: at 53 bits that cannot be told, at 200 bits it can.
struct Inside {
  const char* name;
  const char* model;
  double p1Lower, p1Upper;
  const char* lower;
  const char* upper;
  int bits;
  TriBool expected;
};

const Inside kInsides[] = {
    {"Within", "p1", 0.25, 0.5, "0.1", "1", kLow, TriTrue},
    {"OnBothBounds", "p1", 0.25, 0.5, "0.25", "0.5", kLow, TriTrue},
    {"Below", "p1", 0, 0.05, "0.1", "1", kLow, TriFalse},
    {"Above", "p1", 0.25, 1, "0", "0.1", kLow, TriFalse},
    {"FromTheLowerBoundsLowestValue", "p1", 0.099609375, 0.5, "0.1", "1", kLow, TriMaybe},
    {"UpToTheLowerBoundsLowestValue", "p1", 0, 0.099609375, "0.1", "1", kLow, TriMaybe},
    {"UpToTheUpperBoundsHighestValue", "p1", 0.05, 0.10009765625, "0", "0.1", kLow, TriMaybe},
    {"FromTheUpperBoundsHighestValue", "p1", 0.10009765625, 1, "0", "0.1", kLow, TriMaybe},
    {"DoubleTenthAgainstTenthAt53Bits", "p1", 0.1, 0.1, "0", "0.1", 53, TriMaybe},
    {"DoubleTenthAgainstTenthAt200Bits", "p1", 0.1, 0.1, "0", "0.1", kExact, TriFalse},
    {"DoubleTenthFromTenthAt200Bits", "p1", 0.1, 0.5, "0.1", "1", kExact, TriTrue},
    {"DefinedNowhere", "sqrt(p1)", -2, -1, "-1", "1", kExact, TriFalse},
};

class MpfiInside : public testing::TestWithParam<Inside> {};

TEST_P(MpfiInside, IsDecidedOnlyWhereThePrecisionTells) {
  const Inside& c = GetParam();
  const Program program = parsed(c.model);
  MpfiEvaluator e(program, c.bits);
  e.load(c.p1Lower, c.p1Upper, 1, 1);
  const MpfiEnclosure y = e.at(decimal("1"));
  EXPECT_EQ(e.inside(decimal(c.lower), decimal(c.upper)), c.expected) << shown(y);
}

std::string insideName(const testing::TestParamInfo<Inside>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Measurements, MpfiInside, testing::ValuesIn(kInsides), insideName);

}  // namespace
