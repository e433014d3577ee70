#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "plot/Repere.h"
#include "support/Trace.h"

namespace {

box makeBox(double inf1, double sup1, double inf2, double sup2) {
  box b(2, true);
  b.item(1) = Interval(inf1, sup1);
  b.item(2) = Interval(inf2, sup2);
  return b;
}

// One primitive call on a fresh trace canvas and the exact lines it writes.
struct PrimitiveCase {
  const char* name;
  int width;
  int height;
  double x1, x2, y1, y2;  // the range constructor's arguments
  std::function<void(const PlotFrame&)> draw;
  const char* expected;
};

void PrintTo(const PrimitiveCase& c, std::ostream* os) {
  *os << c.name;
}

// Frame A: 100 x 100 over [0, 10] x [0, 10]: sx = 10, ox = 0, sy = -10, oy = 100.
// Frame B: 100 x 100 over [0, 3] x [0, 3]: sx = 33.33333206176758, oy = 100.
const PrimitiveCase kPrimitiveCases[] = {
    {"BoxInFrameA", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawBox(makeBox(2, 3, 4, 5), 0x112233, 0x445566, bsSolid); },
     "Brush.Style 0\nBrush.Color 0x112233\nPen.Color 0x445566\nRectangle 20 60 31 49\n"},
    {"PointInFrameA", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawPoint(5, 5, clGray, 1); },
     "Pen.Color 0x808080\nEllipse 49 49 51 51\n"},
    {"WidePointInFrameA", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawPoint(5, 5, clGray, 3); },
     "Pen.Color 0x808080\nEllipse 47 47 53 53\n"},
    {"SegmentInFrameA", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawSegment(0, 0, 10, 10, 0x0000FF, psSolid, 3); },
     "Pen.Color 0x0000FF\nPen.Style 0\nPen.Width 3\nMoveTo 0 100\nLineTo 100 0\nPen.Width 1\n"},
    // trunc(99.99999618530273 + 1) = 100; the top row trunc(-0.99999618530273) = 0.
    {"WholeBoxInFrameB", 100, 100, 0, 3, 0, 3,
     [](const PlotFrame& f) { f.drawBox(makeBox(0, 3, 0, 3), clWhite, clBlack, bsSolid); },
     "Brush.Style 0\nBrush.Color 0xFFFFFF\nPen.Color 0x000000\nRectangle 0 100 100 0\n"},
    {"SegmentInFrameB", 100, 100, 0, 3, 0, 3,
     [](const PlotFrame& f) { f.drawSegment(0, 0, 3, 3, clBlack, psSolid, 1); },
     "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 0 100\nLineTo 99 0\nPen.Width 1\n"},
    {"CornerPointInFrameB", 100, 100, 0, 3, 0, 3,
     [](const PlotFrame& f) { f.drawPoint(3, 3, clGray, 1); },
     "Pen.Color 0x808080\nEllipse 98 0 100 1\n"},
    // p = q = -0.625: flooring would give Ellipse(-2, -2, 0, 0).
    {"NegativePointTruncatesTowardZero", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawPoint(-0.0625, 10.0625, clGray, 1); },
     "Pen.Color 0x808080\nEllipse -1 -1 0 0\n"},
    // -2.5, -1.5, -0.5, -3.5: flooring would give -3, -2, -1, -4.
    {"NegativeBoxTruncatesTowardZero", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(-0.25, -0.15, 10.15, 10.25), clSilver, clWhite, bsSolid);
     },
     "Brush.Style 0\nBrush.Color 0xC0C0C0\nPen.Color 0xFFFFFF\nRectangle -2 -1 0 -3\n"},
    {"StylesPassThrough", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(2, 3, 4, 5), clGray, clBlack, static_cast<TBrushStyle>(1));
       f.drawSegment(0, 0, 10, 10, clBlack, static_cast<TPenStyle>(2), 1);
     },
     "Brush.Style 1\nBrush.Color 0x808080\nPen.Color 0x000000\nRectangle 20 60 31 49\n"
     "Pen.Color 0x000000\nPen.Style 2\nPen.Width 1\nMoveTo 0 100\nLineTo 100 0\nPen.Width 1\n"},
    // ox = float(-33.33333206176758 * 10) = -333.33331298828125 from the stored
    // sx; from the unrounded scale it would be -333.3333435058594, and x = 13
    // would fall on column 99 instead of trunc(100.0000038) = 100.
    {"OffsetFromStoredScale", 100, 100, 10, 13, 0, 10,
     [](const PlotFrame& f) { f.drawSegment(10, 0, 13, 0, clBlack, psSolid, 1); },
     "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 0 100\nLineTo 100 100\nPen.Width 1\n"},
    // Width before height; the brush style is left alone.
    {"ClearPaintsClientAreaWhite", 640, 480, 0, 10, 0, 10, [](const PlotFrame& f) { f.clear(); },
     "Brush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 0 640 480\n"},
    // 900 x 600 over [-1, 8] x [-2, 4]: sx = 100, ox = 100, sy = -100, oy = 400.
    {"HorizontalAndVerticalScalesDiffer", 900, 600, -1, 8, -2, 4,
     [](const PlotFrame& f) { f.drawBox(makeBox(0, 1, -1, 0.5), clGray, clBlack, bsSolid); },
     "Brush.Style 0\nBrush.Color 0x808080\nPen.Color 0x000000\nRectangle 100 500 201 349\n"},
    // The whole-line interval [-99999999, 99999999] on the window's 680 x 441
    // data frame maps to about -7.6e9 .. 7.6e9 columns and 7.3e9 .. -7.3e9
    // rows: beyond the int range, so each end saturates.
    {"WholeLineBoxSaturates", 680, 441, -1, 8, -2, 4,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(-99999999, 99999999, -99999999, 99999999), clGray, clBlack, bsSolid);
     },
     "Brush.Style 0\nBrush.Color 0x808080\nPen.Color 0x000000\n"
     "Rectangle -2147483648 2147483647 2147483647 -2147483648\n"},
    // sx = 75.55555725097656, ox = 75.55555725097656, sy = -73.5, oy = 294.
    {"WholeLineAxesSaturate", 680, 441, -1, 8, -2, 4,
     [](const PlotFrame& f) {
       f.drawSegment(-99999999, 0, 99999999, 0, clBlack, psSolid, 1);
       f.drawSegment(0, -99999999, 0, 99999999, clBlack, psSolid, 1);
     },
     "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo -2147483648 294\n"
     "LineTo 2147483647 294\nPen.Width 1\n"
     "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 75 2147483647\n"
     "LineTo 75 -2147483648\nPen.Width 1\n"},
    {"NotANumberGivesZero", 100, 100, 0, 10, 0, 10,
     [](const PlotFrame& f) { f.drawPoint(std::nan(""), std::nan(""), clGray, 1); },
     "Pen.Color 0x808080\nEllipse 0 0 0 0\n"},
    // The same frame with every range given high bound first.
    {"RangeConstructorOrdersBounds", 900, 600, 8, -1, 4, -2,
     [](const PlotFrame& f) { f.drawBox(makeBox(0, 1, -1, 0.5), clGray, clBlack, bsSolid); },
     "Brush.Style 0\nBrush.Color 0x808080\nPen.Color 0x000000\nRectangle 100 500 201 349\n"},
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, WritesExactCalls) {
  const PrimitiveCase& c = GetParam();
  trace::TracedSurface traced(c.width, c.height);
  const PlotFrame frame(traced.surface(), c.x1, c.x2, c.y1, c.y2);
  c.draw(frame);
  EXPECT_EQ(traced.take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, PrimitiveTest, ::testing::ValuesIn(kPrimitiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotFrameTest, RangeConstructorTakesXThenYAndOrdersThem) {
  trace::TracedSurface traced(900, 600);
  const PlotFrame frame(traced.surface(), 8, -1, 4, -2);
  EXPECT_EQ(frame.xRange.inf(), -1);
  EXPECT_EQ(frame.xRange.sup(), 8);
  EXPECT_TRUE(frame.xRange.nonDegenerate());
  EXPECT_EQ(frame.yRange.inf(), -2);
  EXPECT_EQ(frame.yRange.sup(), 4);
  EXPECT_TRUE(frame.yRange.nonDegenerate());
  EXPECT_EQ(frame.form, &traced.surface());
}

// The world point that worldOf gives for a pixel's centre is drawn in that
// very pixel, for the window's two frames, a far one and a few sizes: the
// tooltip names what lies under the pointer.
TEST(PlotFrameTest, WorldOfAPixelIsDrawnInThatPixel) {
  const struct {
    double x1, x2, y1, y2;
    int width, height;
  } cases[] = {{-2, 8, 0.01, 3, 680, 441},
               {-1, 8, -2, 4, 680, 441},
               {-1, 8, -2, 4, 37, 1000},
               {99.9999, 100, 1, 1.0001, 300, 200}};
  for (const auto& c : cases) {
    trace::TracedSurface traced(c.width, c.height);
    const PlotFrame frame(traced.surface(), c.x1, c.x2, c.y1, c.y2);
    const PlotFrame::Mapping m = frame.mapping(c.width, c.height);
    (void)traced.take();
    for (int column = 0; column < c.width; column += 7) {
      for (int row = 0; row < c.height; row += 5) {
        const auto [x, y] = PlotFrame::worldOf(m, column, row);
        frame.drawSegment(x, y, x, y, clBlack, psSolid, 1);
        const std::string expected =
            "MoveTo " + std::to_string(column) + ' ' + std::to_string(row) + '\n';
        const std::string drawn = traced.take();
        ASSERT_NE(drawn.find(expected), std::string::npos)
            << "pixel " << column << ", " << row << " of " << c.width << "x" << c.height
            << " over [" << c.x1 << ", " << c.x2 << "] x [" << c.y1 << ", " << c.y2 << "]: world "
            << x << ", " << y << " drawn as\n"
            << drawn;
      }
    }
  }
}

// The mapping is taken from the client size at each call, by the frame and
// by every copy of it, since a copy shares the surface.
TEST(PlotFrameTest, ResizingChangesOnlyLaterCalls) {
  trace::TracedSurface traced(100, 100);
  const PlotFrame frame(traced.surface(), 0, 10, 0, 10);
  const box b = makeBox(2, 3, 4, 5);
  frame.drawBox(b, clGray, clBlack, bsSolid);
  EXPECT_EQ(traced.take(), trace::boxLines(clGray, clBlack, 20, 60, 31, 49));

  // 200 x 50: sx = 20, sy = -5, oy = 50.
  traced.surface().resize(200, 50);
  frame.drawBox(b, clGray, clBlack, bsSolid);
  EXPECT_EQ(traced.take(), trace::boxLines(clGray, clBlack, 40, 30, 61, 24));

  const PlotFrame copy = frame;
  copy.drawPoint(5, 5, clGray, 1);
  copy.clear();
  EXPECT_EQ(traced.take(),
            "Pen.Color 0x808080\nEllipse 99 24 101 26\n"
            "Brush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 0 200 50\n");
}

TEST(PlotFrameTest, SegmentLeavesPenOneWideWithItsColourAndStyle) {
  trace::TracedSurface traced(100, 100);
  const PlotFrame frame(traced.surface(), 0, 10, 0, 10);
  frame.drawSegment(0, 0, 10, 10, 0x00FF00, static_cast<TPenStyle>(2), 3);
  EXPECT_EQ(traced.canvas().Pen.width(), 1);
  EXPECT_EQ(traced.canvas().Pen.color(), 0x00FF00);
  EXPECT_EQ(traced.canvas().Pen.style(), static_cast<TPenStyle>(2));
}

TEST(PlotFrameTest, EmptyBoxDrawsNothingAndKeepsSettings) {
  trace::TracedSurface traced(100, 100);
  const PlotFrame frame(traced.surface(), 0, 10, 0, 10);
  TCanvas& canvas = traced.canvas();
  canvas.Brush.setColor(0x123456);
  canvas.Brush.setStyle(static_cast<TBrushStyle>(3));
  canvas.Pen.setColor(0x654321);
  canvas.Pen.setStyle(static_cast<TPenStyle>(4));
  canvas.Pen.setWidth(5);
  traced.take();

  box b = makeBox(2, 3, 4, 5);
  b.empty = true;
  frame.drawBox(b, clGray, clBlack, bsSolid);

  EXPECT_EQ(traced.take(), "");
  EXPECT_EQ(canvas.Brush.color(), 0x123456);
  EXPECT_EQ(canvas.Brush.style(), static_cast<TBrushStyle>(3));
  EXPECT_EQ(canvas.Pen.color(), 0x654321);
  EXPECT_EQ(canvas.Pen.style(), static_cast<TPenStyle>(4));
  EXPECT_EQ(canvas.Pen.width(), 5);
}

}  // namespace
