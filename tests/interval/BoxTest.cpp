/*
 * Checks boxes, which are rows of intervals with a dimension and an empty flag of their own,
 * through construction, copying, the choice of the widest component, bisection and inflation.
 * Tests build their input with boxOf, which writes raw fields, and compare with hasBox, which
 * looks at the dimension, the box's flag and each component's fields. Copying and bisecting must
 * carry untouched components over exactly, even in states that copying a single Interval would
 * change. Inflation instead rebuilds each component by the interval rule, so its flags can change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "IntervalFields.h"
#include "IntervalPrinting.h"
#include "interval/Box.h"
#include "interval/Interval.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Components are written in place (never through an Interval copy), so raw
// states the copy rule would change survive.
box boxOf(const std::vector<Fields>& components, bool empty = false) {
  // The components made here are only there to be overwritten. Items count from 1 while the vector
  // counts from 0, hence the i - 1 below.
  box b(static_cast<int>(components.size()), true);
  for (int i = 1; i <= b.dim; ++i) {
    setRaw(b.item(i), components[static_cast<std::size_t>(i - 1)]);
  }
  b.empty = empty;
  return b;
}

::testing::AssertionResult hasBox(const box& b, const std::vector<Fields>& want, bool empty) {
  // The dimension is compared first and the loop runs only while same holds, so want is not
  // indexed past its end.
  bool same = b.dim == static_cast<int>(want.size()) && b.empty == empty;
  for (int i = 1; same && i <= b.dim; ++i) {
    same = hasFields(b.item(i), want[static_cast<std::size_t>(i - 1)]);
  }
  if (same) {
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "got " << b << "\nwant box(dim " << want.size() << (empty ? ", empty" : "") << ')';
  for (const Fields& f : want) {
    failure << ' ' << f;
  }
  return failure;
}

// What the constructor leaves when its flag is true. The component is flagged proper, so sup and
// width take the stored -999 for a real bound: -999 - 0 = -999.
constexpr Fields kUnset{0.0, -999.0, true, false};

TEST(BoxCountConstructor, FlagTrueGivesUnsetProperComponents) {
  for (const int n : {2, 6}) {
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    const box b(n, true);
    EXPECT_TRUE(hasBox(b, std::vector<Fields>(static_cast<std::size_t>(n), kUnset), false));
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(b.item(i).sup(), -999.0);
      EXPECT_EQ(b.item(i).width(), -999.0);
    }
  }
}

TEST(BoxCountConstructor, FlagFalseGivesThePointZero) {
  const box b(2, false);
  EXPECT_TRUE(hasBox(b, {pointFields(0.0), pointFields(0.0)}, false));
  // The sup field holds -999 here too, but the width of a point does not use it.
  EXPECT_EQ(b.item(2).width(), 0.0);
}

// A source whose components the copy rule would alter: copies between boxes
// must keep them exactly.
class BoxCopying : public ::testing::Test {
 protected:
  const std::vector<Fields> fields_ = {
      {1.0, 1.0, true, false},  // proper, equal bounds
      pointFields(4.0),         // point with its -999 marker
      {5.0, 3.0, true, false},  // crossed after setInf
      {-1.0, 2.0, true, true},  // component flagged empty
  };
  // Must stay declared after fields_, because members are initialised in order of declaration and
  // this one reads it.
  box source_ = boxOf(fields_, true);
};

TEST_F(BoxCopying, CopyConstructorCopiesComponentsAsTheyStand) {
  const box copy(source_);
  EXPECT_TRUE(hasBox(copy, fields_, true));
}

TEST_F(BoxCopying, AssignmentTakesDimEmptyAndComponents) {
  // Smaller than, equal to and larger than the four components of the source.
  for (const int n : {1, 4, 6}) {
    SCOPED_TRACE(::testing::Message() << "destination dim " << n);
    box destination(n, false);
    destination = source_;
    EXPECT_TRUE(hasBox(destination, fields_, true));
  }
}

TEST_F(BoxCopying, AssignmentCarriesAFalseEmptyFlagToo) {
  box destination = boxOf({properFields(0.0, 1.0)}, true);
  source_.empty = false;
  destination = source_;
  EXPECT_TRUE(hasBox(destination, fields_, false));
}

// An assignment that dropped the old components before reading the source would lose them here.
TEST_F(BoxCopying, SelfAssignmentLeavesTheBoxUnchanged) {
  const box& alias = source_;
  source_ = alias;
  EXPECT_TRUE(hasBox(source_, fields_, true));
}

TEST(BoxAssignment, DimensionFollowsTheSource) {
  const std::vector<Fields> six = {properFields(0.0, 1.0), properFields(1.0, 2.0),
                                   properFields(2.0, 3.0), properFields(3.0, 4.0),
                                   properFields(4.0, 5.0), properFields(5.0, 6.0)};
  const std::vector<Fields> two = {properFields(-2.0, 8.0), properFields(0.01, 3.0)};
  box b = boxOf(two);
  b = boxOf(six);
  EXPECT_TRUE(hasBox(b, six, false));
  b = boxOf(two);
  EXPECT_TRUE(hasBox(b, two, false));
}

// Writes go both ways, into the copies first and then into the source. The later checks use
// components that were changed in one box only, so storage shared between any two of the three
// would show.
TEST_F(BoxCopying, CopiesAreIndependent) {
  box copied(source_);
  box assigned(2, true);
  assigned = source_;

  copied.item(1) = Interval(9.0, 10.0);
  assigned.item(2).setInf(-7.0);
  EXPECT_TRUE(hasBox(source_, fields_, true));

  source_.item(3) = Interval(0.5);
  source_.item(4).setSup(8.0);
  EXPECT_TRUE(hasFields(copied.item(3), fields_[2]));
  EXPECT_TRUE(hasFields(assigned.item(3), fields_[2]));
  EXPECT_TRUE(hasFields(copied.item(4), fields_[3]));
  EXPECT_TRUE(hasFields(assigned.item(4), fields_[3]));
  EXPECT_TRUE(hasFields(copied.item(2), fields_[1]));
  EXPECT_TRUE(hasFields(assigned.item(1), fields_[0]));
}

// Being the source of an assignment must not move a box's components. The write through first has
// to reach copy and must not appear in the boxes assigned from it.
TEST_F(BoxCopying, ItemReferenceStaysValidWhileOtherBoxesAreAssigned) {
  box copy(source_);
  Interval& first = copy.item(1);
  box other(2, true);
  other = copy;
  source_ = copy;
  first = Interval(7.0, 9.0);
  EXPECT_TRUE(hasFields(copy.item(1), properFields(7.0, 9.0)));
  EXPECT_TRUE(hasFields(other.item(1), fields_[0]));
  EXPECT_TRUE(hasFields(source_.item(1), fields_[0]));
}

struct WidestCase {
  const char* name;
  std::vector<Fields> components;
  int widest;
  double maxWidth;
};

// Component 1 starts as the best and gives way only to a strictly greater width. Comparisons with
// NaN are false, so a NaN in component 1 stays and a later one is passed over. For the point
// -5000, subtracting inf from the stored -999 would give a width of 4001 and beat [0, 1]; its
// width must be 0.
TEST(BoxWidestComponent, FirstStrictlyWidestWins) {
  const Fields nanWidth{0.0, kNaN, true, false};
  const WidestCase cases[] = {
      {"[0, 1] x [0, 1]: tie goes to 1", {properFields(0, 1), properFields(0, 1)}, 1, 1.0},
      {"[0, 1] x [0, 3] x [1, 4]: tie between 2 and 3 goes to 2",
       {properFields(0, 1), properFields(0, 3), properFields(1, 4)},
       2,
       3.0},
      {"widest last", {properFields(0, 1), properFields(0, 2), properFields(0, 3)}, 3, 3.0},
      {"all points", {pointFields(1.0), pointFields(5.0)}, 1, 0.0},
      {"a point's -999 field does not make it wide",
       {pointFields(-5000.0), properFields(0, 1)},
       2,
       1.0},
      {"NaN width of component 1 stays best", {nanWidth, properFields(0, 5)}, 1, kNaN},
      {"a later NaN width never replaces best",
       {properFields(0, 1), nanWidth, properFields(0, 0.5)},
       1,
       1.0},
      {"wider after a NaN width", {properFields(0, 1), nanWidth, properFields(0, 2)}, 3, 2.0},
      {"an unset component (width -999) loses to a point", {kUnset, pointFields(0.0)}, 2, 0.0},
      {"a crossed component has negative width",
       {{5.0, 3.0, true, false}, pointFields(0.0)},
       2,
       0.0},
      {"six components, ties after the widest",
       {properFields(0, 1), properFields(0, 2), properFields(0, 1), properFields(0, 2),
        properFields(1, 3), properFields(0, 0.5)},
       2,
       2.0},
  };
  for (const WidestCase& c : cases) {
    const box b = boxOf(c.components);
    SCOPED_TRACE(::testing::Message() << c.name << ": " << b);
    EXPECT_EQ(b.widestComponent(), c.widest);
    // The expected width can be NaN, which does not equal itself under ==.
    EXPECT_TRUE(sameDouble(b.maxWidth(), c.maxWidth))
        << "maxWidth " << b.maxWidth() << ", want " << c.maxWidth;
  }
}

struct BisectCase {
  const char* name;
  std::vector<Fields> x;
  bool empty;
  int k;  // 0: bisect along the widest component
  std::vector<Fields> left;
  std::vector<Fields> right;
};

// Copying this as an Interval would clear its proper flag, so it shows whether bisection carries
// components over field by field.
const Fields kCollapsed2{2.0, 2.0, true, false};
const Fields kEmptyPoint7{7.0, -999.0, false, true};

// Left ends and right begins at the midpoint (inf + sup) * 0.5: [-2, 8] splits at 3 into [-2, 3]
// and [3, 8]. Neither half has its flags worked out again, so equal bounds can stay proper. A
// point keeps the -999 in its sup field in both halves instead of taking the midpoint there.
TEST(BoxBisection, SplitsOneComponentAtItsMidpoint) {
  const double next1 = 1.0 + 0x1p-52;
  const BisectCase cases[] = {
      {"[0, 4] x [0, 2]",
       {properFields(0, 4), properFields(0, 2)},
       false,
       0,
       {properFields(0, 2), properFields(0, 2)},
       {properFields(2, 4), properFields(0, 2)}},
      {"[0, 2] x [0, 2]: tie splits component 1",
       {properFields(0, 2), properFields(0, 2)},
       false,
       0,
       {properFields(0, 1), properFields(0, 2)},
       {properFields(1, 2), properFields(0, 2)}},
      {"the prior [-2, 8] x [0.01, 3]",
       {properFields(-2, 8), properFields(0.01, 3)},
       false,
       0,
       {properFields(-2, 3), properFields(0.01, 3)},
       {properFields(3, 8), properFields(0.01, 3)}},
      {"[0, 1] x [0, 6]: component 2 is wider",
       {properFields(0, 1), properFields(0, 6)},
       false,
       0,
       {properFields(0, 1), properFields(0, 3)},
       {properFields(0, 1), properFields(3, 6)}},
      {"six components, widest is 5",
       {properFields(0, 1), properFields(0, 1), properFields(0, 1), properFields(0, 1),
        properFields(-4, 4), properFields(0, 1)},
       false,
       0,
       {properFields(0, 1), properFields(0, 1), properFields(0, 1), properFields(0, 1),
        properFields(-4, 0), properFields(0, 1)},
       {properFields(0, 1), properFields(0, 1), properFields(0, 1), properFields(0, 1),
        properFields(0, 4), properFields(0, 1)}},
      {"midpoint rounded as (inf + sup) * 0.5",
       {properFields(0.1, 0.7), properFields(0.0, 0.1)},
       false,
       0,
       {properFields(0.1, 0.39999999999999997), properFields(0.0, 0.1)},
       {properFields(0.39999999999999997, 0.7), properFields(0.0, 0.1)}},
      // (1 + (1 + 2^-52)) * 0.5 rounds to 1: left keeps its flag with equal bounds.
      {"one ulp wide: no flag is recomputed",
       {properFields(1.0, next1)},
       false,
       0,
       {{1.0, 1.0, true, false}},
       {properFields(1.0, next1)}},
      {"flags of the other components and the box travel unchanged",
       {properFields(0, 4), kCollapsed2, kEmptyPoint7},
       true,
       0,
       {properFields(0, 2), kCollapsed2, kEmptyPoint7},
       {properFields(2, 4), kCollapsed2, kEmptyPoint7}},
      {"bisectAt a narrower component",
       {properFields(0, 4), properFields(0, 2)},
       false,
       2,
       {properFields(0, 4), properFields(0, 1)},
       {properFields(0, 4), properFields(1, 2)}},
      {"bisectAt a point component leaves both halves equal to x",
       {pointFields(1.0), properFields(0, 2)},
       false,
       1,
       {pointFields(1.0), properFields(0, 2)},
       {pointFields(1.0), properFields(0, 2)}},
      {"bisectAt a proper component with equal bounds",
       {kCollapsed2, properFields(0, 2)},
       true,
       1,
       {kCollapsed2, properFields(0, 2)},
       {kCollapsed2, properFields(0, 2)}},
  };
  for (const BisectCase& c : cases) {
    const box x = boxOf(c.x, c.empty);
    SCOPED_TRACE(::testing::Message() << c.name << ": " << x);
    // The halves start with other dimensions; they take x's.
    box left(6, true);
    box right(1, false);
    // Components count from 1, so 0 is free to mean the widest one.
    if (c.k == 0) {
      bisect(x, left, right);
    } else {
      bisectAt(x, left, right, c.k);
    }
    EXPECT_TRUE(hasBox(left, c.left, c.empty)) << "left";
    EXPECT_TRUE(hasBox(right, c.right, c.empty)) << "right";
    EXPECT_TRUE(hasBox(x, c.x, c.empty)) << "x is read only";
  }
}

// Component 2 is not split and is the same in both halves, so writing it in left shows whether it
// is shared with right or with x.
TEST(BoxBisection, HalvesAreIndependentOfXAndOfEachOther) {
  const box x = boxOf({properFields(0, 4), properFields(0, 2)});
  box left(2, true);
  box right(2, true);
  bisect(x, left, right);
  left.item(2) = Interval(-1.0, 1.0);
  right.item(1).setInf(3.0);
  EXPECT_TRUE(hasBox(x, {properFields(0, 4), properFields(0, 2)}, false));
  EXPECT_TRUE(hasBox(left, {properFields(0, 2), properFields(-1, 1)}, false));
  EXPECT_TRUE(hasBox(right, {properFields(3, 4), properFields(0, 2)}, false));
}

TEST(BoxInflate, WidensEveryComponentWithTheIntervalRule) {
  // [1, 1] x [0, 0.2], component 1 made by the point constructor.
  const box x = boxOf({pointFields(1.0), properFields(0.0, 0.2)});
  // The point 1 must widen to 1 - 0.02 and 1 + 0.02; its stored -999 is not an upper bound. The
  // expected values repeat the sums because a decimal literal might round differently.
  const box r = inflate(x, 0.02);
  EXPECT_TRUE(hasBox(
      r, {properFields(1.0 - 0.02, 1.0 + 0.02), properFields(0.0 - 0.02, 0.2 + 0.02)}, false));
  EXPECT_TRUE(hasBox(x, {pointFields(1.0), properFields(0.0, 0.2)}, false)) << "x is read only";
}

// The empty point 7 becomes [6.5, 7.5]: its bounds now differ, so it is proper, yet it stays
// empty.
TEST(BoxInflate, CarriesTheEmptyFlagsOfTheBoxAndOfEachComponent) {
  const box x = boxOf({properFields(0.0, 2.0), kEmptyPoint7}, true);
  const box r = inflate(x, 0.5);
  EXPECT_TRUE(hasBox(r, {properFields(-0.5, 2.5), {6.5, 7.5, true, true}}, true));
}

TEST(BoxInflate, KeepsTheDimensionAndShrinksWithNegativeMargins) {
  const box x = boxOf({properFields(0, 4), properFields(1, 2), pointFields(3.0), properFields(0, 2),
                       properFields(-2, 2), properFields(5, 6)});
  // A margin of -1 does not shrink everything. [0, 2] meets in the point 1, [1, 2] crosses to 2
  // and 1 and is put back in order, and point 3 crosses to 4 and 2 and so grows to [2, 4].
  EXPECT_TRUE(hasBox(inflate(x, -1.0),
                     {properFields(1, 3), properFields(1, 2), properFields(2, 4),
                      hullPointFields(1.0), properFields(-1, 1), properFields(5, 6)},
                     false));
  // A margin of 0 keeps the bounds but not all fields: the point 3 is rebuilt from two bounds and
  // now holds 3 in its sup field instead of -999.
  EXPECT_TRUE(hasBox(inflate(x, 0.0),
                     {properFields(0, 4), properFields(1, 2), hullPointFields(3.0),
                      properFields(0, 2), properFields(-2, 2), properFields(5, 6)},
                     false));
}

}  // namespace
