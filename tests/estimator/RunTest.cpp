/*
 * Checks whole runs, from the state they load to the calls they send to the canvas. Rejected
 * priors have short traces, which are compared with a fixed text. Where boxes are accepted, the
 * expected picture is derived: after the run, the test loads the same outlier count with mode 0,
 * clears est::gTested, paves again with est::recordingTest and counts the verdicts. Runs share the
 * globals gData, gOutliers, gMode and gFrame, so other tests check that a run rewrites them and
 * that runs in between leave no mark.
 */
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "support/Trace.h"

namespace {

// The window's client area.
constexpr int kWidth = 680;
constexpr int kHeight = 441;

TEST(RunTest, RewritesTheWholeStateBeforeItStarts) {
  for (int k = 1; k <= 6; ++k) {
    gData.item(k) = Interval(50.0 + k);  // a point, unlike every measurement
  }
  // Neither value is one that the run below passes, so a global left untouched would show.
  gOutliers = -5;
  gMode = 7;
  trace::TracedSurface traced(kWidth, kHeight);
  const PlotFrame frame(traced.surface(), -1, 8, -2, 4);

  // A box 0.001 wide lies below the resolution, so the paving ends at once and what remains to
  // check is the loaded state.
  runSivia(frame, est::makeBox(0, 0.001, 0, 0.001), 3, 0);

  const std::pair<double, double> measurements[] = {{0, 0.2},   {0.3, 2}, {0.3, 2},
                                                    {0.1, 0.2}, {0.4, 2}, {-1, 0.1}};
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("measurement " + std::to_string(k));
    EXPECT_EQ(gData.item(k).inf(), measurements[k - 1].first);
    EXPECT_EQ(gData.item(k).sup(), measurements[k - 1].second);
    // The points stored above are degenerate, so a flag left over from them would show here even
    // if the bounds were right.
    EXPECT_TRUE(gData.item(k).nonDegenerate());
    EXPECT_FALSE(gData.item(k).empty());
  }
  EXPECT_EQ(gOutliers, 3);
  EXPECT_EQ(gMode, 0);
  EXPECT_EQ(gFrame.form, &traced.surface());
  EXPECT_EQ(gFrame.xRange.inf(), -1);
  EXPECT_EQ(gFrame.xRange.sup(), 8);
  EXPECT_EQ(gFrame.yRange.inf(), -2);
  EXPECT_EQ(gFrame.yRange.sup(), 4);
}

// The prior [-2, 8] x [0.01, 3] on 680 x 441: sx = 68, ox = 136,
// sy = -147.49163818359375, oy = 442.47491455078125. Its rectangle:
// columns 0 and 680 + 1, rows trunc(440.99999817) = 440 and 0 - 1.
TEST(ParametersViewTest, RejectedPriorIsOneBlueRectangleOverTheWhitePrior) {
  const std::string expected = trace::boxLines(clWhite, clWhite, 0, 440, 681, -1) +
                               trace::boxLines(clBlue, clOlive, 0, 440, 681, -1);
  // With six measurements no box can have 7, -1 or an extreme number of outliers. For 0 and 6 the
  // prior is rejected only after bisections, yet the rejected halves merge back into one
  // rectangle.
  for (const int q : {0, 6, 7, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE("q = " + std::to_string(q));
    trace::TracedSurface traced(kWidth, kHeight);
    runView(traced.surface(), requestFor(View::Parameters, q));
    EXPECT_EQ(traced.take(), expected);
  }
}

// Two outliers: the whole run against what the paver's own tests imply.
TEST(ParametersViewTest, TwoOutliersPaintThePaving) {
  const box prior = est::prior();
  trace::TracedSurface traced(kWidth, kHeight);
  runView(traced.surface(), requestFor(View::Parameters, 2, boundsOf(prior)));
  const std::vector<std::string> lines = traced.takeLines();

  // The same paving, recorded without drawing.
  est::loadState(PlotFrame(traced.surface(), -2, 8, 0.01, 3), 2, 0);
  // The list carries over between pavings, so boxes of an earlier test would be counted without
  // this. Mode 0 draws nothing but tests the same boxes as the parameter view.
  est::gTested.clear();
  ASSERT_EQ(sivia(prior, est::recordingTest), TriMaybe);
  const std::size_t tested = est::gTested.size();
  // For example, let the prior be undecided, its lower half true and its upper half undecided with
  // both quarters below the resolution: 3 tested, 2 undecided, and 2 * 2 - (3 - 1) = 2 white
  // leaves.
  const std::size_t undecided = est::countVerdicts(est::gTested, TriMaybe);
  // Each undecided box has two halves; all but the prior were tested, the
  // rest lie below the resolution and are painted white.
  const std::size_t leaves = 2 * undecided - (tested - 1);

  const std::map<std::string, std::size_t> kinds = trace::countKinds(lines);
  // at() throws on a missing key, so a kind that was never drawn is counted as 0 first.
  const std::size_t rectangles = kinds.count("Rectangle") ? kinds.at("Rectangle") : 0;
  EXPECT_EQ(kinds.size(), 4u) << "only boxes are drawn";
  EXPECT_EQ(kinds.count("Brush.Style") ? kinds.at("Brush.Style") : 0, rectangles);
  EXPECT_EQ(kinds.count("Brush.Color") ? kinds.at("Brush.Color") : 0, rectangles);
  EXPECT_EQ(kinds.count("Pen.Color") ? kinds.at("Pen.Color") : 0, rectangles);
  // A box takes four lines, the Rectangle last, so i steps from one Rectangle to the next. The
  // messages count lines from 1.
  for (std::size_t i = 3; i < lines.size(); i += 4) {
    ASSERT_EQ(trace::kind(lines[i]), "Rectangle") << "line " << i + 1 << ": " << lines[i];
    ASSERT_EQ(lines[i - 3], "Brush.Style 0") << "line " << i - 2;
    ASSERT_EQ(trace::kind(lines[i - 2]), "Brush.Color") << "line " << i - 1;
    ASSERT_EQ(trace::kind(lines[i - 1]), "Pen.Color") << "line " << i;
  }

  const std::vector<trace::Paint> paints = trace::paints(lines);
  ASSERT_FALSE(paints.empty());
  EXPECT_EQ(paints.front().corners, (std::vector<long long>{0, 440, 681, -1})) << "white prior";
  std::map<std::pair<long long, long long>, std::size_t> byColour;
  // Starts after the white prior, which would otherwise be counted as one more leaf.
  for (std::size_t i = 1; i < paints.size(); ++i) {
    ++byColour[{paints[i].brush, paints[i].pen}];
  }
  // These lookups insert a missing pair with count 0, so the map holds at least three entries and
  // a fourth can only be another colour pair.
  const std::size_t white = byColour[{clWhite, clWhite}];
  const std::size_t grey = byColour[{clGray, clBlack}];
  const std::size_t silver = byColour[{clSilver, clWhite}];
  EXPECT_EQ(byColour.size(), 3u) << "a colour pair other than white, grey and silver";
  EXPECT_EQ(white, leaves);
  EXPECT_GT(grey, 0u);
  EXPECT_GT(silver, 0u);
  // A painted decided box is a tested decided box or a merge of several.
  EXPECT_LE(grey, est::countVerdicts(est::gTested, TriTrue));
  EXPECT_LE(silver, est::countVerdicts(est::gTested, TriFalse));
  EXPECT_EQ(rectangles, 1 + grey + silver + white);
}

// 680 x 441 over [-1, 8] x [-2, 4]: sx = ox = 75.55555725097656, sy = -73.5,
// oy = 294. Measurement k is [k - 0.02, k + 0.02] x [lower - 0.02, upper + 0.02].
std::string measurementPlot() {
  // Measurement 1 is [0.98, 1.02] x [-0.02, 0.22]. Its columns are trunc(149.6) = 149 and
  // trunc(152.6) + 1 = 153, its rows trunc(295.47) = 295 and trunc(277.83) - 1 = 276.
  const int rectangles[6][4] = {{149, 295, 153, 276}, {225, 273, 229, 144}, {300, 273, 304, 144},
                                {376, 288, 380, 276}, {451, 266, 455, 144}, {527, 368, 531, 284}};
  std::string text;
  for (const auto& r : rectangles) {
    text += trace::boxLines(clBlack, clBlack, r[0], r[1], r[2], r[3]);
  }
  // The axes cross at the pixel of the origin, column trunc(75.56) = 75 and row 294, and span the
  // whole surface.
  text +=
      "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 0 294\nLineTo 680 294\nPen.Width 1\n"
      "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 75 441\nLineTo 75 0\nPen.Width 1\n";
  return text;
}

// Unlike a box, the clearing sets no Brush.Style and ends exactly at the surface's width and
// height.
const std::string kClear = "Brush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 0 680 441\n";

// The measurements are plotted before and after the paving; with no accepted box, no curve comes
// between the two plots.
TEST(DataViewTest, RejectedPriorShowsOnlyTheMeasurementsTwice) {
  for (const int q : {0, 6, 7, -1}) {
    SCOPED_TRACE("q = " + std::to_string(q));
    trace::TracedSurface traced(kWidth, kHeight);
    runView(traced.surface(), requestFor(View::Data, q));
    EXPECT_EQ(traced.take(), kClear + measurementPlot() + measurementPlot());
  }
}

// Between the two measurement plots only curve points, 10001 per accepted
// box, filled with the black brush that the first plot left.
TEST(DataViewTest, CurvesLieBetweenTheTwoMeasurementPlots) {
  const int q = 1;
  const box prior = est::prior();
  est::EventCanvas events;
  OffscreenSurface surface(events, kWidth, kHeight);
  runView(surface, requestFor(View::Data, q, boundsOf(prior)));

  // Mode 0 draws nothing, so this second paving on the same surface adds no event to those of the
  // run.
  est::loadState(PlotFrame(surface, -1, 8, -2, 4), q, 0);
  est::gTested.clear();
  ASSERT_EQ(sivia(prior, est::recordingTest), TriMaybe);
  const std::size_t accepted = est::countVerdicts(est::gTested, TriTrue);
  ASSERT_GT(accepted, 0u);

  const std::string box = "Brush.Style 0; Brush.Color 0x000000; Pen.Color 0x000000; Rectangle";
  const std::string axis = "Pen.Color 0x000000; Pen.Style 0; Pen.Width 1; MoveTo";
  // Settings are listed with the shape that follows them, so the Pen.Width 1 that ends one axis
  // opens the entry of the next.
  const std::string nextAxis = "Pen.Width 1; " + axis;
  const std::string dot = "Pen.Color 0x808080; Ellipse fill 0x000000";
  // The first dot also carries the Pen.Width 1 of the last axis and forms a run of its own, hence
  // the count of 10001 * accepted - 1 for the rest.
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"Brush.Color 0xFFFFFF; Pen.Color 0xFFFFFF; Rectangle", 1},
      {box, 6},
      {axis, 1},
      {"LineTo", 1},
      {nextAxis, 1},
      {"LineTo", 1},
      {"Pen.Width 1; " + dot, 1},
      {dot, 10001 * accepted - 1},
      {box, 6},
      {axis, 1},
      {"LineTo", 1},
      {nextAxis, 1},
      {"LineTo", 1},
  };
  // Stops on a different number of runs, since the loop below indexes both lists.
  ASSERT_EQ(events.runs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events.runs[i], expected[i]) << "run " << i + 1;
  }
}

// Two outliers give accepted, rejected and undecided boxes, so the empty trace is due to the mode
// and not to a paving with nothing to show.
TEST(RunTest, OtherModesDrawNothing) {
  for (const int mode : {0, 3, -1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    trace::TracedSurface traced(kWidth, kHeight);
    runSivia(PlotFrame(traced.surface(), -2, 8, 0.01, 3), est::prior(), 2, mode);
    EXPECT_EQ(traced.take(), "");
  }
}

std::vector<std::string> runTrace(bool parametersView, int q) {
  trace::TracedSurface traced(kWidth, kHeight);
  if (parametersView) {
    runView(traced.surface(), requestFor(View::Parameters, q));
  } else {
    runView(traced.surface(), requestFor(View::Data, q));
  }
  return traced.takeLines();
}

// Keeps a digest and the number of calls instead of the lines, which a data view with accepted
// boxes would produce by the million.
std::pair<std::uint64_t, std::size_t> dataViewDigest(int q) {
  est::DigestCanvas digest;
  OffscreenSurface surface(digest, kWidth, kHeight);
  runView(surface, requestFor(View::Data, q));
  return {digest.digest, digest.calls};
}

// Nothing of one run leaks into the next, whatever ran in between.
TEST(RunTest, RepeatedRunsDrawTheSame) {
  for (const int q : {0, 2, 4}) {
    SCOPED_TRACE("parameters, q = " + std::to_string(q));
    const std::vector<std::string> first = runTrace(true, q);
    // The result is dropped: this run matters for overwriting the globals with another view and
    // another outlier count.
    runTrace(false, 0);
    EXPECT_EQ(trace::firstDifference(runTrace(true, q), first), "");
  }
  {
    SCOPED_TRACE("data, q = 0");
    const std::vector<std::string> first = runTrace(false, 0);
    runTrace(true, 3);
    EXPECT_EQ(trace::firstDifference(runTrace(false, 0), first), "");
  }
  // Millions of calls: compared by digest.
  const auto first = dataViewDigest(1);
  runTrace(true, 5);
  EXPECT_EQ(dataViewDigest(1), first) << "data, q = 1";
}

}  // namespace
