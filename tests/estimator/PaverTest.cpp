#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "support/Trace.h"

namespace {

using est::makeBox;

// ---- A scripted inclusion test on one parent box and its two halves ----
//
// P = [0, 1/64] x [0, 1/256] splits along p1 into L = [0, 1/128] and
// R = [1/128, 1/64]; both are at least 0.005 wide and get tested, while their
// own halves (1/256 = 0.0039 wide) lie below the resolution. The frame maps P
// onto 1024 x 256 pixels: sx = 65536, ox = 0, sy = -65536, oy = 256, so a
// box [a, b] x [0, 1/256] is Rectangle(65536 a, 256, 65536 b + 1, -1).

constexpr double kP = 1.0 / 64;
constexpr double kHalf = 1.0 / 128;
constexpr double kQuarter = 1.0 / 256;

struct Script {
  TriBool parent = TriMaybe;
  TriBool lower = TriMaybe;
  TriBool upper = TriMaybe;
  trace::TracedSurface* traced = nullptr;
};
Script gScript;

// Marks each call in the trace so that tests and paints read in call order.
TriBool scriptedTest(const box& x) {
  const double a = x.item(1).inf();
  const double b = x.item(1).sup();
  const bool p2IsWhole = x.item(2).inf() == 0 && x.item(2).sup() == kQuarter;
  if (p2IsWhole && a == 0 && b == kP) {
    gScript.traced->mark("test P");
    return gScript.parent;
  }
  if (p2IsWhole && a == 0 && b == kHalf) {
    gScript.traced->mark("test L");
    return gScript.lower;
  }
  if (p2IsWhole && a == kHalf && b == kP) {
    gScript.traced->mark("test R");
    return gScript.upper;
  }
  ADD_FAILURE() << "unexpected box [" << a << ", " << b << "] x [" << x.item(2).inf() << ", "
                << x.item(2).sup() << "]";
  return TriFalse;
}

// "test L", "grey R", "silver L", "white LL": what the trace should show.
std::string expectedText(const std::vector<std::string>& events, bool paints) {
  const std::map<std::string, std::vector<int>> corners = {
      {"L", {0, 256, 513, -1}},    {"R", {512, 256, 1025, -1}}, {"LL", {0, 256, 257, -1}},
      {"LR", {256, 256, 513, -1}}, {"RL", {512, 256, 769, -1}}, {"RR", {768, 256, 1025, -1}}};
  const std::map<std::string, std::pair<TColor, TColor>> colours = {
      {"grey", {clGray, clBlack}}, {"silver", {clSilver, clWhite}}, {"white", {clWhite, clWhite}}};
  std::string text;
  for (const std::string& event : events) {
    const std::string what = event.substr(0, event.find(' '));
    const std::string which = event.substr(event.find(' ') + 1);
    if (what == "test") {
      text += event + "\n";
    } else if (paints) {
      const auto& [brush, pen] = colours.at(what);
      const std::vector<int>& c = corners.at(which);
      text += trace::boxLines(brush, pen, c[0], c[1], c[2], c[3]);
    }
  }
  return text;
}

struct PavingCase {
  const char* name;
  TriBool parent;
  TriBool lower;
  TriBool upper;
  TriBool expected;
  std::vector<std::string> events;
};

void PrintTo(const PavingCase& c, std::ostream* os) {
  *os << c.name;
}

const PavingCase kPavingCases[] = {
    {"DecidedTrueByFirstTest", TriTrue, TriMaybe, TriMaybe, TriTrue, {"test P"}},
    {"DecidedFalseByFirstTest", TriFalse, TriMaybe, TriMaybe, TriFalse, {"test P"}},
    {"BothHalvesTrueMerge", TriMaybe, TriTrue, TriTrue, TriTrue, {"test P", "test L", "test R"}},
    {"BothHalvesFalseMerge",
     TriMaybe,
     TriFalse,
     TriFalse,
     TriFalse,
     {"test P", "test L", "test R"}},
    {"LowerTrueUpperFalse",
     TriMaybe,
     TriTrue,
     TriFalse,
     TriMaybe,
     {"test P", "test L", "test R", "grey L", "silver R"}},
    // The feasible half comes first whichever side it is on.
    {"LowerFalseUpperTrue",
     TriMaybe,
     TriFalse,
     TriTrue,
     TriMaybe,
     {"test P", "test L", "test R", "grey R", "silver L"}},
    // The lower half is explored to the end before the upper one is tested.
    {"LowerUndecidedUpperTrue",
     TriMaybe,
     TriMaybe,
     TriTrue,
     TriMaybe,
     {"test P", "test L", "white LL", "white LR", "test R", "grey R"}},
    {"LowerTrueUpperUndecided",
     TriMaybe,
     TriTrue,
     TriMaybe,
     TriMaybe,
     {"test P", "test L", "test R", "white RL", "white RR", "grey L"}},
    {"LowerUndecidedUpperFalse",
     TriMaybe,
     TriMaybe,
     TriFalse,
     TriMaybe,
     {"test P", "test L", "white LL", "white LR", "test R", "silver R"}},
    {"LowerFalseUpperUndecided",
     TriMaybe,
     TriFalse,
     TriMaybe,
     TriMaybe,
     {"test P", "test L", "test R", "white RL", "white RR", "silver L"}},
    {"BothHalvesUndecided",
     TriMaybe,
     TriMaybe,
     TriMaybe,
     TriMaybe,
     {"test P", "test L", "white LL", "white LR", "test R", "white RL", "white RR"}},
};

class ScriptedPavingTest : public ::testing::TestWithParam<PavingCase> {
 protected:
  void SetUp() override {
    est::loadState(PlotFrame(traced_.surface(), 0, kP, 0, kQuarter), 0, ModeParameters);
    const PavingCase& c = GetParam();
    gScript = {c.parent, c.lower, c.upper, &traced_};
  }
  void TearDown() override { gScript = {}; }

  trace::TracedSurface traced_{1024, 256};
};

TEST_P(ScriptedPavingTest, PaintsDisagreeingHalvesInTableOrder) {
  const PavingCase& c = GetParam();
  EXPECT_EQ(sivia(makeBox(0, kP, 0, kQuarter), scriptedTest), c.expected);
  EXPECT_EQ(traced_.take(), expectedText(c.events, true));
}

// The same recursion and verdicts, without a single paint.
TEST_P(ScriptedPavingTest, PaintsNothingOutsideTheParameterView) {
  const PavingCase& c = GetParam();
  for (const int mode : {ModeData, 0, 3, -1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    gMode = mode;
    EXPECT_EQ(sivia(makeBox(0, kP, 0, kQuarter), scriptedTest), c.expected);
    EXPECT_EQ(traced_.take(), expectedText(c.events, false));
  }
}

INSTANTIATE_TEST_SUITE_P(Paver, ScriptedPavingTest, ::testing::ValuesIn(kPavingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The resolution ----

std::size_t gCalls = 0;
TriBool countingFalse(const box&) {
  ++gCalls;
  return TriFalse;
}

// 800 x 800 over [0, 8] x [0, 8]: sx = 100, sy = -100, oy = 800.
class ResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    est::loadState(PlotFrame(traced_.surface(), 0, 8, 0, 8), 0, ModeParameters);
    gCalls = 0;
  }

  trace::TracedSurface traced_{800, 800};
};

TEST_F(ResolutionTest, BoxBelowResolutionIsPaintedWhiteAndNeverTested) {
  const box x = makeBox(1, 1.004, 2, 2.004);
  EXPECT_EQ(sivia(x, countingFalse), TriMaybe);
  EXPECT_EQ(gCalls, 0u);
  EXPECT_EQ(traced_.take(), trace::boxLines(clWhite, clWhite, 100, 600, 101, 598));

  for (const int mode : {ModeData, 0}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    gMode = mode;
    EXPECT_EQ(sivia(x, countingFalse), TriMaybe);
    EXPECT_EQ(gCalls, 0u);
    EXPECT_EQ(traced_.take(), "");
  }
}

TEST_F(ResolutionTest, WidthOfExactlyTheResolutionIsTested) {
  const double below = std::nextafter(0.005, 0.0);
  struct Case {
    const char* name;
    box x;
    std::size_t calls;
    TriBool expected;
  };
  const Case cases[] = {
      {"P1ExactlyAtResolution", makeBox(0, 0.005, 0, 0.001), 1, TriFalse},
      {"P2ExactlyAtResolution", makeBox(0, 0.001, 0, 0.005), 1, TriFalse},
      {"BothJustBelow", makeBox(0, below, 0, below), 0, TriMaybe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCalls = 0;
    EXPECT_EQ(sivia(c.x, countingFalse), c.expected);
    EXPECT_EQ(gCalls, c.calls);
    // A decided argument is left to the caller to paint.
    if (c.expected == TriFalse) {
      EXPECT_EQ(traced_.take(), "");
    }
    traced_.take();
  }
}

// ---- The built-in prior and measurement set ----

class PriorPavingTest : public ::testing::Test {
 protected:
  void record(int q, int mode) {
    est::loadState(parameterFrame_, q, mode);
    est::gTested.clear();
    verdict_ = sivia(prior_, est::recordingTest);
    tested_ = est::gTested;
  }

  trace::TracedSurface traced_{680, 441};
  PlotFrame parameterFrame_{traced_.surface(), -2, 8, 0.01, 3};
  box prior_ = est::prior();
  TriBool verdict_;
  std::vector<est::TestedBox> tested_;
};

TEST_F(PriorPavingTest, RejectedPriorsNeedAFixedNumberOfTests) {
  struct Case {
    int q;
    std::size_t calls;
  };
  for (const Case c : {Case{0, 29}, Case{6, 21}, Case{7, 1}, Case{-1, 1}}) {
    SCOPED_TRACE("q = " + std::to_string(c.q));
    record(c.q, ModeParameters);
    EXPECT_EQ(verdict_, TriFalse);
    EXPECT_EQ(tested_.size(), c.calls);
    EXPECT_EQ(traced_.take(), "") << "every branch ends in a rejected box: nothing to paint";
  }
}

class OutlierCountTest : public PriorPavingTest, public ::testing::WithParamInterface<int> {};

// The widest side halves at each level: sides 10 x 2.99 come down to
// 0.0098 x 0.0029 after 20 bisections, still tested, and below the
// resolution after the 21st.
TEST_P(OutlierCountTest, BoundaryReachesTwentyOneBisections) {
  record(GetParam(), ModeParameters);
  EXPECT_EQ(verdict_, TriMaybe);
  ASSERT_FALSE(tested_.empty());
  EXPECT_EQ(tested_.front(), (est::TestedBox{-2, 8, 0.01, 3, TriMaybe}));

  long deepest = 0;
  std::size_t undecidedAtTwenty = 0;
  for (const est::TestedBox& t : tested_) {
    const long depth = est::depthBelowPrior(t);
    deepest = std::max(deepest, depth);
    undecidedAtTwenty += depth == 20 && t.verdict == TriMaybe ? 1 : 0;
    ASSERT_GE(std::max(t.sup1 - t.inf1, t.sup2 - t.inf2), 0.005)
        << "tested below resolution: " << t;
  }
  EXPECT_EQ(deepest, 20);
  EXPECT_GT(undecidedAtTwenty, 0u) << "no box bisected into the 21st level";
}

// The drawing never steers the paving: the same boxes are tested in the same
// order with the same verdicts in every mode.
TEST_P(OutlierCountTest, PavingIsTheSameInEveryMode) {
  record(GetParam(), ModeParameters);
  const std::vector<est::TestedBox> parameters = tested_;
  traced_.take();

  est::CountingCanvas counting;
  OffscreenSurface dataSurface(counting, 680, 441);
  est::loadState(PlotFrame(dataSurface, -1, 8, -2, 4), GetParam(), ModeData);
  est::gTested.clear();
  EXPECT_EQ(sivia(prior_, est::recordingTest), TriMaybe);
  EXPECT_EQ(est::firstDifference(est::gTested, parameters), "") << "ModeData";
  // Each accepted box draws its curve, and nothing else is drawn.
  EXPECT_EQ(counting.ellipses, 10001 * est::countVerdicts(parameters, TriTrue));
  EXPECT_EQ(counting.rectangles + counting.moves + counting.lines, 0u);

  for (const int mode : {0, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    record(GetParam(), mode);
    EXPECT_EQ(verdict_, TriMaybe);
    EXPECT_EQ(est::firstDifference(tested_, parameters), "");
    EXPECT_EQ(traced_.take(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Paver, OutlierCountTest, ::testing::Range(1, 6),
                         [](const auto& info) { return "q" + std::to_string(info.param); });

}  // namespace
