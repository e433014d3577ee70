// testBox runs once for every box of a paving: it must classify without the
// heap, whatever path the interval arithmetic takes, and an accepted box in
// the data view must draw its curve without it too.

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "bench/AllocationCounter.h"
#include "platform/Surface.h"

namespace {

enum class Expect { Undecided, Accepted, Rejected, Any };

struct AllocCase {
  const char* name;
  double inf1, sup1, inf2, sup2;
  int q;
  int mode;
  Expect verdict;
};

const AllocCase kAllocCases[] = {
    {"WholePriorUndecided", -2, 8, 0.01, 3, 2, ModeParameters, Expect::Undecided},
    {"AcceptedInParameterView", 7.9, 8, 0.01, 0.02, 4, ModeParameters, Expect::Accepted},
    {"RejectedWithoutOutliers", 7.9, 8, 0.01, 0.02, 0, ModeParameters, Expect::Rejected},
    {"RejectedWithFiveOutliers", 7.9, 8, 0.01, 0.02, 5, ModeParameters, Expect::Rejected},
    // Division by an interval that holds zero, and point operands: the
    // special cases of the arithmetic.
    {"VarianceStraddlingZero", 1, 2, -0.1, 0.1, 2, ModeParameters, Expect::Any},
    {"PointBox", 3, 3, 1, 1, 3, ModeParameters, Expect::Any},
    {"AcceptedInDataViewDrawsItsCurve", 7.9, 8, 0.01, 0.02, 4, ModeData, Expect::Accepted},
};

void PrintTo(const AllocCase& c, std::ostream* os) {
  *os << c.name;
}

class TestBoxHeap : public ::testing::TestWithParam<AllocCase> {};

TEST_P(TestBoxHeap, MakesNoAllocation) {
  const AllocCase& c = GetParam();
  est::CountingCanvas canvas;
  OffscreenSurface surface(canvas, 680, 441);
  est::loadState(PlotFrame(surface, -1, 8, -2, 4), c.q, c.mode);
  const box x = est::makeBox(c.inf1, c.sup1, c.inf2, c.sup2);

  const std::uint64_t before = allocationsSoFar();
  const TriBool v = testBox(x);
  const std::uint64_t allocations = allocationsSoFar() - before;
  gMode = 0;

  EXPECT_EQ(allocations, 0u);
  switch (c.verdict) {
    case Expect::Undecided:
      EXPECT_EQ(v, TriMaybe);
      break;
    case Expect::Accepted:
      EXPECT_EQ(v, TriTrue);
      break;
    case Expect::Rejected:
      EXPECT_EQ(v, TriFalse);
      break;
    case Expect::Any:
      break;
  }
  EXPECT_EQ(canvas.ellipses, c.mode == ModeData ? 10001u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, TestBoxHeap, ::testing::ValuesIn(kAllocCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counter itself works: a plain allocation is seen.
TEST(AllocationCounter, SeesAnAllocation) {
  const std::uint64_t before = allocationsSoFar();
  const box x = est::makeBox(0, 1, 0, 1);
  EXPECT_GT(allocationsSoFar() - before, 0u);
  EXPECT_EQ(x.dim, 2);
}

}  // namespace
