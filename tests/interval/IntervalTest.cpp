/*
 * Pins down the raw state and the results of the interval class and its three-valued verdict,
 * covering construction, reading, copying, setting bounds, the relations between two intervals and
 * the verdict's codes. The larger tests walk a table of cases and put the row's name in the trace,
 * so a failure tells which row broke. State is compared through hasFields, which looks at the
 * stored fields, while sup() is checked apart because for a point it differs from the stored sup
 * field. Copy construction can itself change the state, so how a test obtains its interval matters
 * as much as what it then checks.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "IntervalFields.h"
#include "IntervalPrinting.h"
#include "interval/Interval.h"

namespace {

struct ConstructionCase {
  const char* name;
  Interval value;
  Fields want;
};

// A point made from one value and one made from two equal values differ in storage: 2.0 alone
// leaves -999 in the sup field, the pair (2.0, 2.0) leaves 2. The last row uses the next double
// above 1, so a tolerance in the equality test would wrongly yield a point.
TEST(IntervalConstruction, StoresRawFieldsAndMarkers) {
  const ConstructionCase cases[] = {
      {"default is the point 0 with the -999 marker", Interval(), pointFields(0.0)},
      {"point constructor", Interval(3.5), pointFields(3.5)},
      {"point at the marker value", Interval(-999.0), pointFields(-999.0)},
      {"hull of equal values is a point", Interval(2.0, 2.0), hullPointFields(2.0)},
      {"hull in ascending order", Interval(2.0, 5.0), properFields(2.0, 5.0)},
      {"hull in descending order is reordered", Interval(5.0, 2.0), properFields(2.0, 5.0)},
      {"hull of nearly equal values stays proper", Interval(1.0, 1.0 + 0x1p-52),
       properFields(1.0, 1.0 + 0x1p-52)},
  };
  for (const ConstructionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(hasFields(c.value, c.want));
  }
}

struct AccessorCase {
  const char* name;
  Interval value;
  double inf;
  double sup;
  double mid;
  double width;
  // Proper intervals expect -9999 here, a different number from the -999 that marks a point's sup
  // field.
  double pointValue;
};

// The crossed row has stored bounds 5 and 3: mid is (5 + 3) * 0.5 = 4 and width is 3 - 5 = -2, so
// width is neither clamped at zero nor made absolute.
TEST(IntervalAccessors, ReadPointsThroughInfAndProperIntervalsThroughBothBounds) {
  const AccessorCase cases[] = {
      {"default point 0", Interval(), 0.0, 0.0, 0.0, 0.0, 0.0},
      {"point 3 ignores its -999 sup field", Interval(3.0), 3.0, 3.0, 3.0, 0.0, 3.0},
      {"point -4", Interval(-4.0), -4.0, -4.0, -4.0, 0.0, -4.0},
      {"hull point 2", Interval(2.0, 2.0), 2.0, 2.0, 2.0, 0.0, 2.0},
      {"[1, 2]", Interval(1.0, 2.0), 1.0, 2.0, 1.5, 1.0, -9999.0},
      // (0.1 + 0.7) * 0.5; inf + width / 2 would give 0.4.
      {"[0.1, 0.7] midpoint as (inf + sup) * 0.5", Interval(0.1, 0.7), 0.1, 0.7,
       0.39999999999999997, 0.6, -9999.0},
      {"[5, 2] reordered", Interval(5.0, 2.0), 2.0, 5.0, 3.5, 3.0, -9999.0},
      {"[5, 3] after setInf: mid and width from the raw bounds", crossed(1.0, 3.0, 5.0), 5.0, 3.0,
       4.0, -2.0, -9999.0},
  };
  for (const AccessorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.inf(), c.inf);
    EXPECT_EQ(c.value.sup(), c.sup);
    // The comparison must be exact: EXPECT_DOUBLE_EQ allows 4 ulps and would accept 0.4 in the
    // [0.1, 0.7] row.
    EXPECT_EQ(c.value.mid(), c.mid);
    EXPECT_EQ(c.value.width(), c.width);
    EXPECT_EQ(c.value.pointValue(), c.pointValue);
  }
}

// Setting the flag leaves the bounds readable, so code that cares about emptiness has to ask
// empty() itself.
TEST(IntervalAccessors, IgnoreTheEmptyFlag) {
  const Interval x = emptied(Interval(1.0, 3.0));
  EXPECT_EQ(x.inf(), 1.0);
  EXPECT_EQ(x.sup(), 3.0);
  EXPECT_EQ(x.mid(), 2.0);
  EXPECT_EQ(x.width(), 2.0);
  EXPECT_EQ(x.pointValue(), -9999.0);
}

// [1, 2] after setSup(1): still flagged proper, with equal stored bounds.
class IntervalCopyRule : public ::testing::Test {
 protected:
  // The state is built in place because a copy would already lose the flag. The assertion stops
  // the test if that happened, since the copy test would otherwise pass on a source that was a
  // point all along.
  void SetUp() override {
    collapsed_ = Interval(1.0, 2.0);
    collapsed_.setSup(1.0);
    ASSERT_TRUE(hasFields(collapsed_, {1.0, 1.0, true, false}));
  }
  // Each test gets a fresh fixture object, so a test may modify this without affecting the others.
  Interval collapsed_;
};

// Only the flag changes: the sup field stays 1 and does not become -999, which is the state of a
// hull point.
TEST_F(IntervalCopyRule, CopyConstructionClearsTheFlagWhenTheBoundsMeet) {
  const Interval copy(collapsed_);
  EXPECT_TRUE(hasFields(copy, hullPointFields(1.0)));
}

TEST_F(IntervalCopyRule, AssignmentCopiesTheFieldsUnchanged) {
  Interval assigned(7.0, 8.0);
  assigned = collapsed_;
  EXPECT_TRUE(hasFields(assigned, {1.0, 1.0, true, false}));
}

TEST_F(IntervalCopyRule, KeepsTheEmptyFlagAndTheBounds) {
  collapsed_.setEmpty(true);
  const Interval copy(collapsed_);
  EXPECT_TRUE(hasFields(copy, {1.0, 1.0, false, true}));
}

// Deriving the flag as inf != sup would turn the point 3 into a proper interval from 3 to -999.
TEST_F(IntervalCopyRule, NeverSetsTheFlag) {
  // A point's sup field (-999) differs from its inf; the copy stays a point.
  const Interval point(3.0);
  const Interval copy(point);
  EXPECT_TRUE(hasFields(copy, pointFields(3.0)));
}

// The rule asks whether the bounds are equal, not whether they are in order; a test for inf < sup
// would clear the flag for 5 and 3.
TEST_F(IntervalCopyRule, KeepsTheFlagWhenTheBoundsAreCrossed) {
  const Interval x = crossed(1.0, 3.0, 5.0);
  const Interval copy(x);
  EXPECT_TRUE(hasFields(copy, {5.0, 3.0, true, false}));
}

struct SetterCase {
  const char* name;
  Interval start;
  bool setSup;  // otherwise setInf
  double value;
  Fields want;
  // Read through sup(), so for a point it equals inf even though want holds -999.
  double sup;
  double width;
};

// On a point setSup is ignored, which is why setRaw raises the flag before it writes the sup
// field. No setter reorders bounds or updates the flag: sup 0 under inf 1 gives width -1, and sup
// 1 on inf 1 stays proper.
TEST(IntervalSetters, WriteOneBoundWithoutChecks) {
  const SetterCase cases[] = {
      {"setSup on a point changes nothing", Interval(3.0), true, 7.0, pointFields(3.0), 3.0, 0.0},
      {"setSup on a proper interval", Interval(1.0, 3.0), true, 7.0, properFields(1.0, 7.0), 7.0,
       6.0},
      {"setSup below inf is not checked", Interval(1.0, 3.0), true, 0.0, properFields(1.0, 0.0),
       0.0, -1.0},
      {"setSup to inf keeps the flag", Interval(1.0, 2.0), true, 1.0, properFields(1.0, 1.0), 1.0,
       0.0},
      {"setSup on an empty proper interval",
       emptied(Interval(1.0, 3.0)),
       true,
       4.0,
       {1.0, 4.0, true, true},
       4.0,
       3.0},
      {"setInf past sup keeps the flag", Interval(1.0, 3.0), false, 5.0, properFields(5.0, 3.0),
       3.0, -2.0},
      {"setInf moves a point", Interval(3.0), false, 5.0, pointFields(5.0), 5.0, 0.0},
      {"setInf on an empty point",
       emptied(Interval(3.0)),
       false,
       -1.0,
       {-1.0, -999.0, false, true},
       -1.0,
       0.0},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Interval x;
    // Assignment takes the starting fields as they are; initialising x from c.start would apply
    // the copy rule first.
    x = c.start;
    if (c.setSup) {
      x.setSup(c.value);
    } else {
      x.setInf(c.value);
    }
    EXPECT_TRUE(hasFields(x, c.want));
    EXPECT_EQ(x.sup(), c.sup);
    EXPECT_EQ(x.width(), c.width);
  }
}

// In every row inside follows from the other two answers: TriFalse when disjoint, else TriTrue
// when subset, else TriMaybe. The order of x and y matters, as the point 3 is a subset of [0, 3]
// but not the reverse.
struct RelationCase {
  const char* name;
  Interval x;
  Interval y;
  bool disjoint;
  bool subset;
  TriBool inside;
};

// Intervals are closed, so [1, 2] and [2, 3] meet in 2. An empty operand makes the pair disjoint,
// yet subset still goes by the bounds: [1, 4] flagged empty is no subset of [0, 3]. With an empty
// [1, 2] both answers are true, and disjoint must win for inside to give TriFalse.
TEST(IntervalRelations, DisjointSubsetAndInside) {
  const RelationCase cases[] = {
      {"shared end point", Interval(1.0, 2.0), Interval(2.0, 3.0), false, false, TriMaybe},
      {"gap above", Interval(1.0, 2.0), Interval(2.5, 3.0), true, false, TriFalse},
      {"gap below", Interval(2.5, 3.0), Interval(1.0, 2.0), true, false, TriFalse},
      {"strictly inside", Interval(1.0, 2.0), Interval(0.0, 3.0), false, true, TriTrue},
      {"equal intervals", Interval(0.0, 3.0), Interval(0.0, 3.0), false, true, TriTrue},
      {"overhangs the upper end", Interval(1.0, 4.0), Interval(0.0, 3.0), false, false, TriMaybe},
      {"overhangs the lower end", Interval(-1.0, 2.0), Interval(0.0, 3.0), false, false, TriMaybe},
      {"contains y", Interval(-1.0, 4.0), Interval(0.0, 3.0), false, false, TriMaybe},
      {"wholly above", Interval(4.0, 5.0), Interval(0.0, 3.0), true, false, TriFalse},
      {"point at the upper end", Interval(3.0), Interval(0.0, 3.0), false, true, TriTrue},
      {"point at the lower end", Interval(0.0), Interval(0.0, 3.0), false, true, TriTrue},
      {"point just below", Interval(-1.0), Interval(0.0, 3.0), true, false, TriFalse},
      {"interval around a point", Interval(0.0, 3.0), Interval(3.0), false, false, TriMaybe},
      {"equal points", Interval(2.0), Interval(2.0), false, true, TriTrue},
      {"distinct points", Interval(2.0), Interval(3.0), true, false, TriFalse},
      {"empty x, else inside", emptied(Interval(1.0, 2.0)), Interval(0.0, 3.0), true, true,
       TriFalse},
      {"empty y, else containing", Interval(1.0, 2.0), emptied(Interval(0.0, 3.0)), true, true,
       TriFalse},
      {"both empty", emptied(Interval(1.0, 2.0)), emptied(Interval(1.0, 2.0)), true, true,
       TriFalse},
      {"empty x, else overhanging", emptied(Interval(1.0, 4.0)), Interval(0.0, 3.0), true, false,
       TriFalse},
  };
  for (const RelationCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ": x " << c.x << ", y " << c.y);
    EXPECT_EQ(disjoint(c.x, c.y), c.disjoint);
    EXPECT_EQ(subset(c.x, c.y), c.subset);
    EXPECT_EQ(inside(c.x, c.y), c.inside);
  }
}

// One operand is proper and the other a point, whose -999 must survive rather than be replaced by
// 3 for the comparison.
TEST(IntervalRelations, LeaveTheirOperandsUnchanged) {
  const Interval x(1.0, 4.0);
  const Interval y(3.0);
  (void)disjoint(x, y);
  (void)subset(x, y);
  (void)inside(x, y);
  EXPECT_TRUE(hasFields(x, properFields(1.0, 4.0)));
  EXPECT_TRUE(hasFields(y, pointFields(3.0)));
}

TEST(TriBoolValue, FitsInOneByte) {
  EXPECT_EQ(sizeof(TriBool), 1u);
}

// The codes run against the usual bool values: true is stored as 0 and false as 1, so a code must
// not be read as a bool.
TEST(TriBoolValue, StoresItsFixedCodes) {
  EXPECT_EQ(TriTrue.code(), 0);
  EXPECT_EQ(TriFalse.code(), 1);
  EXPECT_EQ(TriMaybe.code(), 2);
  EXPECT_EQ(TriBool().code(), 2);
  EXPECT_EQ(TriBool(true).code(), 0);
  EXPECT_EQ(TriBool(false).code(), 1);
}

TEST(TriBoolValue, DefaultIsMaybeAndBoolsMapToTrueAndFalse) {
  EXPECT_EQ(TriBool(), TriMaybe);
  EXPECT_EQ(TriBool(true), TriTrue);
  EXPECT_EQ(TriBool(false), TriFalse);
}

// Checks all nine ordered pairs. TriMaybe equals itself, unlike an unknown in three-valued logic,
// so == compares states and yields a plain answer.
TEST(TriBoolValue, TheThreeConstantsAreEqualOnlyToThemselves) {
  const TriBool all[] = {TriTrue, TriFalse, TriMaybe};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(::testing::Message() << all[i] << " vs " << all[j]);
      EXPECT_EQ(all[i] == all[j], i == j);
    }
  }
}

// The assigned value goes from code 2 to 0 to 1, so the second assignment has to replace a value
// already set.
TEST(TriBoolValue, CopyAndAssignmentKeepTheCode) {
  const TriBool copy = TriFalse;
  TriBool assigned;
  assigned = TriTrue;
  EXPECT_EQ(copy, TriFalse);
  EXPECT_EQ(assigned, TriTrue);
  assigned = copy;
  EXPECT_EQ(assigned.code(), 1);
}

}  // namespace
