#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/RunRecord.h"
#include "support/Trace.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;

const char* className(BoxClass c) {
  return c == BoxClass::Feasible     ? "feasible"
         : c == BoxClass::Infeasible ? "infeasible"
                                     : "boundary";
}

// What a rectangle of the parameter view says about its box.
struct PaintedClass {
  std::string cls;  // "" for colours no settled box is painted with
  bool wholePrior = false;
};

PaintedClass classByColour(const trace::Paint& p) {
  if (p.brush == clGray && p.pen == clBlack) {
    return {"feasible", false};
  }
  if (p.brush == clSilver && p.pen == clWhite) {
    return {"infeasible", false};
  }
  if (p.brush == clWhite && p.pen == clWhite) {
    return {"boundary", false};
  }
  if (p.brush == clRed && p.pen == clPurple) {
    return {"feasible", true};
  }
  if (p.brush == clBlue && p.pen == clOlive) {
    return {"infeasible", true};
  }
  return {"", false};
}

// The pixel rectangle of each recorded box, drawn through the frame of the
// view.
std::vector<std::vector<long long>> cornersOf(const RunRecord& record) {
  trace::TracedSurface traced(kWidth, kHeight);
  const PlotFrame frame(traced.surface(), -2, 8, 0.01, 3);
  for (const SettledBox& s : record.boxes) {
    frame.drawBox(est::makeBox(s.bounds.p1Inf, s.bounds.p1Sup, s.bounds.p2Inf, s.bounds.p2Sup),
                  clBlack, clBlack, bsSolid);
  }
  std::vector<std::vector<long long>> corners;
  for (const trace::Paint& p : trace::paints(traced.takeLines())) {
    corners.push_back(p.corners);
  }
  return corners;
}

RunRecord recordedRun(View view, int q, TCanvas* canvas = nullptr) {
  RunRecord record;
  est::DigestCanvas digest;
  OffscreenSurface surface(canvas != nullptr ? *canvas : digest, kWidth, kHeight);
  runView(surface, requestFor(view, q), RunOutputs(&record));
  return record;
}

class RecordTest : public testing::TestWithParam<int> {};

// The record is the picture as data: box for box and class for class what
// the parameter view paints after the white prior, in the same order.
TEST_P(RecordTest, BoxesAndClassesAreTheRectanglesOfTheTrace) {
  const int q = GetParam();
  trace::TracedSurface traced(kWidth, kHeight);
  RunRecord record;
  runView(traced.surface(), requestFor(View::Parameters, q), RunOutputs(&record));
  const std::vector<trace::Paint> paints = trace::paints(traced.takeLines());
  const std::vector<std::vector<long long>> corners = cornersOf(record);

  ASSERT_FALSE(paints.empty());
  ASSERT_EQ(paints.size() - 1, record.boxes.size()) << "the first rectangle is the white prior";
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    const trace::Paint& painted = paints[i + 1];
    const PaintedClass expected = classByColour(painted);
    EXPECT_EQ(className(record.boxes[i].cls), expected.cls);
    EXPECT_EQ(record.boxes[i].wholePrior, expected.wholePrior);
    EXPECT_EQ(corners[i], painted.corners);
  }
}

// Recording draws nothing and changes no call: the same digest with and
// without a recorder, in both views (the data view, seconds a run, at two q).
TEST_P(RecordTest, RecordingLeavesEveryTraceUnchanged) {
  const int q = GetParam();
  for (const View view : {View::Parameters, View::Data}) {
    if (view == View::Data && q != 1 && q != 4) {
      continue;
    }
    SCOPED_TRACE(view == View::Parameters ? "parameters" : "data");
    est::DigestCanvas plain;
    {
      OffscreenSurface surface(plain, kWidth, kHeight);
      runView(surface, requestFor(view, q));
    }
    est::DigestCanvas recorded;
    (void)recordedRun(view, q, &recorded);
    EXPECT_EQ(recorded.digest, plain.digest);
    EXPECT_EQ(recorded.calls, plain.calls);
  }
}

// The data view paints no box but paves, and records, the same ones.
TEST_P(RecordTest, DataViewRecordsTheSamePaving) {
  const int q = GetParam();
  const RunRecord parameters = recordedRun(View::Parameters, q);
  const RunRecord data = recordedRun(View::Data, q);
  ASSERT_EQ(data.boxes.size(), parameters.boxes.size());
  for (std::size_t i = 0; i < data.boxes.size(); ++i) {
    EXPECT_EQ(data.boxes[i].bounds, parameters.boxes[i].bounds) << "box " << i;
    EXPECT_EQ(data.boxes[i].cls, parameters.boxes[i].cls) << "box " << i;
  }
  EXPECT_EQ(data.tests, parameters.tests);
  EXPECT_EQ(data.decisions.size(), parameters.decisions.size());
}

// Every deciding test belongs to exactly one settled box of its verdict and
// lies inside it; depth is the number of bisections below the prior.
TEST_P(RecordTest, DecisionsAndDepthsBelongToTheirBoxes) {
  const RunRecord record = recordedRun(View::Parameters, GetParam());
  std::vector<int> owners(record.decisions.size(), 0);
  for (const SettledBox& s : record.boxes) {
    SCOPED_TRACE(std::string(className(s.cls)) + " box at depth " + std::to_string(s.depth));
    const est::TestedBox sides{s.bounds.p1Inf, s.bounds.p1Sup, s.bounds.p2Inf, s.bounds.p2Sup,
                               TriMaybe};
    EXPECT_EQ(s.depth, est::depthBelowPrior(sides));
    if (s.cls == BoxClass::Boundary) {
      EXPECT_EQ(s.firstDecision, s.endDecision);
      continue;
    }
    ASSERT_LT(s.firstDecision, s.endDecision) << "a decided box was decided by some test";
    ASSERT_LE(s.endDecision, record.decisions.size());
    for (std::size_t d = s.firstDecision; d < s.endDecision; ++d) {
      ++owners[d];
      const Decision& decision = record.decisions[d];
      EXPECT_EQ(decision.verdict, s.cls == BoxClass::Feasible ? TriTrue : TriFalse);
      EXPECT_GE(decision.bounds.p1Inf, s.bounds.p1Inf);
      EXPECT_LE(decision.bounds.p1Sup, s.bounds.p1Sup);
      EXPECT_GE(decision.bounds.p2Inf, s.bounds.p2Inf);
      EXPECT_LE(decision.bounds.p2Sup, s.bounds.p2Sup);
    }
  }
  for (std::size_t d = 0; d < owners.size(); ++d) {
    EXPECT_EQ(owners[d], 1) << "decision " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(Outliers, RecordTest, testing::Range(0, 8),
                         [](const testing::TestParamInfo<int>& info) {
                           return "q" + std::to_string(info.param);
                         });

// q = 0 and q = 6 reject the prior before the resolution: one box, after the
// tests that the paving of the two is known to take.
TEST(RecordWholePriorTest, RejectedPriorIsOneInfeasibleBox) {
  const struct {
    int q;
    std::uint64_t tests;
  } cases[] = {{0, 29}, {6, 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE("q = " + std::to_string(c.q));
    const RunRecord record = recordedRun(View::Parameters, c.q);
    ASSERT_EQ(record.boxes.size(), 1u);
    EXPECT_EQ(record.boxes[0].cls, BoxClass::Infeasible);
    EXPECT_TRUE(record.boxes[0].wholePrior);
    EXPECT_EQ(record.boxes[0].bounds, (BoxBounds{-2, 8, 0.01, 3}));
    EXPECT_EQ(record.boxes[0].depth, 0);
    EXPECT_EQ(record.tests, c.tests);
    EXPECT_EQ(record.boxes[0].endDecision, record.decisions.size());
  }
}

TEST(RecordWholePriorTest, RecordsTheRunsParametersAndResetsItself) {
  RunRecord record;
  record.boxes.push_back({});
  record.tests = 99;
  est::DigestCanvas canvas;
  OffscreenSurface surface(canvas, kWidth, kHeight);
  runView(surface, requestFor(View::Data, 3), RunOutputs(&record));
  EXPECT_EQ(record.outliers, 3);
  EXPECT_EQ(record.view, View::Data);
  EXPECT_EQ(record.mode, ModeData);
  EXPECT_EQ(record.resolution, kResolution);
  EXPECT_EQ(record.rule, Rule::Exactly);
  EXPECT_EQ(record.prior, (BoxBounds{-2, 8, 0.01, 3}));
  EXPECT_EQ(record.maxDepth, 21);
  EXPECT_GT(record.seconds, 0);
  const std::uint64_t tests = record.tests;
  (void)sivia(est::prior());
  EXPECT_EQ(record.tests, tests);
}

// Counting only: the same tests and settled area, no box kept.
TEST(RecordWholePriorTest, CountsWithoutKeepingBoxes) {
  const RunRecord full = recordedRun(View::Parameters, 3);
  RunRecord counts;
  counts.keepBoxes = false;
  runSivia(PlotFrame(), requestFor(View::Parameters, 3), ModeNone, RunOutputs(&counts));
  EXPECT_TRUE(counts.boxes.empty());
  EXPECT_TRUE(counts.decisions.empty());
  EXPECT_EQ(counts.tests, full.tests);
  EXPECT_EQ(counts.maxDepth, full.maxDepth);
  EXPECT_EQ(counts.settledArea, full.settledArea);
  EXPECT_NEAR(full.settledArea, 29.9, 1e-12 * 29.9) << "the paving settles the whole prior";
}

}  // namespace
