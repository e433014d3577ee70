#include <string>

#include <gtest/gtest.h>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "plot/Repere.h"
#include "support/Trace.h"

namespace {

std::string axisLines(int fromX, int fromY, int toX, int toY) {
  return "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo " + std::to_string(fromX) + " " +
         std::to_string(fromY) + "\nLineTo " + std::to_string(toX) + " " + std::to_string(toY) +
         "\nPen.Width 1\n";
}

box pointTimes(int n) {
  box times(n, true);
  for (int i = 1; i <= n; ++i) {
    times.item(i) = Interval(static_cast<double>(i));
  }
  return times;
}

// 900 x 600 over [-1, 8] x [-2, 4]: sx = 100, ox = 100, sy = -100, oy = 400.
TEST(MeasurementPlotTest, NoValuesDrawsOnlyTheAxes) {
  trace::TracedSurface traced(900, 600);
  const PlotFrame frame(traced.surface(), -1, 8, -2, 4);
  frame.drawMeasurements(box(0, true), pointTimes(6), 0x0000FF, 0.02);
  EXPECT_EQ(traced.take(), axisLines(0, 400, 900, 400) + axisLines(100, 600, 100, 0));
}

TEST(MeasurementPlotTest, EmptyValuesDrawNothingNotEvenAxes) {
  trace::TracedSurface traced(900, 600);
  const PlotFrame frame(traced.surface(), -1, 8, -2, 4);
  box values(2, true);
  values.item(1) = Interval(0, 0.2);
  values.item(2) = Interval(1, 2);
  values.empty = true;
  frame.drawMeasurements(values, pointTimes(2), clBlack, 0.02);
  EXPECT_EQ(traced.take(), "");
}

// 700 x 700 over [0, 10] x [0, 10]: sx = 70, ox = 0, sy = -70, oy = 700.
// [0, 0.2] at time 1 becomes [0.98, 1.02] x [-0.02, 0.22]: columns 68.6 and
// 71.4 + 1, rows 701.4 and 683.6 - 1. [1, 2] at time 5 becomes
// [4.98, 5.02] x [0.98, 2.02]. The loop runs over the values, not the times.
TEST(MeasurementPlotTest, WidenedRectanglesInColourThenBlackAxes) {
  trace::TracedSurface traced(700, 700);
  const PlotFrame frame(traced.surface(), 0, 10, 0, 10);
  box values(2, true);
  values.item(1) = Interval(0, 0.2);
  values.item(2) = Interval(1, 2);
  box times(3, true);
  times.item(1) = Interval(1.0);
  times.item(2) = Interval(5.0);
  times.item(3) = Interval(9.0);

  frame.drawMeasurements(values, times, 0x0000FF, 0.02);

  EXPECT_EQ(traced.take(), trace::boxLines(0x0000FF, 0x0000FF, 68, 701, 72, 683) +
                               trace::boxLines(0x0000FF, 0x0000FF, 348, 631, 352, 557) +
                               axisLines(0, 700, 700, 700) + axisLines(0, 700, 0, 0));
  // What later curve points are filled and outlined with.
  const TCanvas& canvas = traced.canvas();
  EXPECT_EQ(canvas.Brush.color(), 0x0000FF);
  EXPECT_EQ(canvas.Brush.style(), bsSolid);
  EXPECT_EQ(canvas.Pen.color(), clBlack);
  EXPECT_EQ(canvas.Pen.width(), 1);
}

// A problem's bars are three pixels wide about the column of their time
// wherever the time falls in its pixel, however narrow the world's eps:
// 700 pixels over [0, 10], so t = 1 + 0.13 j / 70 walks through the fractions
// of columns 70 and 71. The values' rows are drawBox's for the widened values.
TEST(MeasurementPlotTest, BarsOfAProblemAreOfOneWidth) {
  trace::TracedSurface traced(700, 700);
  const PlotFrame frame(traced.surface(), 0, 10, 0, 10);
  constexpr int kBars = 9;
  box values(kBars, true);
  box times(kBars, true);
  for (int i = 1; i <= kBars; ++i) {
    values.item(i) = Interval(2, 3);
    times.item(i) = Interval(1 + (i - 1) * 0.13 / 70);
  }
  frame.drawMeasurementBars(values, times, 0x0000FF, 0.004);
  const FrameMapping m = frame.placement();
  const std::vector<trace::Paint> bars = trace::paints(traced.takeLines());
  ASSERT_EQ(bars.size(), std::size_t{kBars});
  for (int i = 1; i <= kBars; ++i) {
    const trace::Paint& bar = bars[static_cast<std::size_t>(i - 1)];
    SCOPED_TRACE("bar " + std::to_string(i));
    EXPECT_EQ(bar.brush, 0x0000FF);
    EXPECT_EQ(bar.pen, 0x0000FF);
    const int column = m.columnPixel(times.item(i).inf());
    EXPECT_EQ(bar.corners, (std::vector<long long>{column - 1, m.rowPixel(2 - 0.004), column + 2,
                                                   m.rowPixel(3 + 0.004, -1)}));
  }
}

// An axis through an origin outside the view maps outside the client area
// and is passed on unclamped.
TEST(MeasurementPlotTest, AxesOutsideTheViewAreNotClamped) {
  trace::TracedSurface traced(100, 100);
  const PlotFrame frame(traced.surface(), 1, 11, 1, 11);  // sx = 10, ox = -10, sy = -10, oy = 110
  frame.drawMeasurements(box(0, true), pointTimes(1), clBlack, 0.02);
  EXPECT_EQ(traced.take(), axisLines(0, 110, 100, 110) + axisLines(-10, 100, -10, 0));
}

}  // namespace
