#include <cmath>
#include <functional>
#include <ostream>
#include <random>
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
    // Far from 0 for its width: float offsets would put the left edge on
    // column 24 (and the second prior some 164 million columns left); the
    // frame maps in double and the box fills the client area.
    {"FarPriorFromColumnZero", 680, 441, 99.9999, 100, 1, 1.0001,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(99.9999, 100, 1, 1.0001), clWhite, clWhite, bsSolid);
     },
     "Brush.Style 0\nBrush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 441 681 -1\n"},
    {"FarestPriorFromColumnZero", 680, 441, 999999.9999999, 1000000, 1, 2,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(999999.9999999, 1000000, 1, 2), clRed, clPurple, bsSolid);
     },
     "Brush.Style 0\nBrush.Color 0x0000FF\nPen.Color 0x800080\nRectangle 0 441 681 -1\n"},
    {"FarRowsFromRowZero", 680, 441, -2, 8, -1000000, -999999.9999,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(-2, 3, -1000000, -999999.9999), clWhite, clWhite, bsSolid);
       f.drawSegment(-2, -999999.9999, 8, -1000000, clBlack, psSolid, 1);
     },
     "Brush.Style 0\nBrush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 441 341 -1\n"
     "Pen.Color 0x000000\nPen.Style 0\nPen.Width 1\nMoveTo 0 0\nLineTo 680 441\nPen.Width 1\n"},
    // Widths whose scale overflows a float (and a double, for the subnormal
    // one): the proportions of the ranges still place both ends.
    {"TinyWidthsFromColumnZero", 680, 441, 5e-324, 1e-323, 1e-300, 1.0000000000000002e-300,
     [](const PlotFrame& f) {
       f.drawBox(makeBox(5e-324, 1e-323, 1e-300, 1.0000000000000002e-300), clWhite, clWhite,
                 bsSolid);
       f.drawPoint(5e-324, 1.0000000000000002e-300, clGray, 1);
     },
     "Brush.Style 0\nBrush.Color 0xFFFFFF\nPen.Color 0xFFFFFF\nRectangle 0 441 681 -1\n"
     "Pen.Color 0x808080\nEllipse -1 -1 1 1\n"},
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

// The world point that xAt and yAt give for a pixel's centre is drawn in
// that very pixel, for the window's two frames, a few sizes and far frames
// mapped in float and in double: the tooltip names what lies under the
// pointer.
TEST(PlotFrameTest, WorldOfAPixelIsDrawnInThatPixel) {
  const struct {
    double x1, x2, y1, y2;
    int width, height;
    bool inFloat;
  } cases[] = {{-2, 8, 0.01, 3, 680, 441, true},
               {-1, 8, -2, 4, 680, 441, true},
               {-1, 8, -2, 4, 37, 1000, true},
               {99.9999, 100, 1, 1.0001, 300, 200, false},
               {999999.9999999, 1000000, 1, 2, 680, 441, false}};
  for (const auto& c : cases) {
    trace::TracedSurface traced(c.width, c.height);
    const PlotFrame frame(traced.surface(), c.x1, c.x2, c.y1, c.y2);
    const FrameMapping m = frame.placement(c.width, c.height);
    ASSERT_EQ(m.inFloat(), c.inFloat) << c.x1 << ", " << c.x2;
    (void)traced.take();
    for (int column = 0; column < c.width; column += 7) {
      for (int row = 0; row < c.height; row += 5) {
        const double x = m.xAt(column);
        const double y = m.yAt(row);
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

// --- float or double mapping ---------------------------------------------

// The window's two frames keep the float mapping at every size the
// renderer accepts, so their pictures stay as they are. The horizontal check
// reads only the width and the vertical only the height: n x n covers both.
TEST(FrameMapping, WindowFramesKeepFloatsAtEverySize) {
  trace::TracedSurface traced(1, 1);
  const PlotFrame parameters(traced.surface(), -2, 8, 0.01, 3);
  const PlotFrame data(traced.surface(), -1, 8, -2, 4);
  for (int n = 1; n <= 8192; ++n) {
    ASSERT_TRUE(parameters.keepsFloatMapping(n, n)) << "parameter frame at " << n;
    ASSERT_TRUE(data.keepsFloatMapping(n, n)) << "data frame at " << n;
  }
}

struct MappingCase {
  const char* name;
  double x1, x2, y1, y2;
  bool keepsFloat;  // at 680 x 441
};

void PrintTo(const MappingCase& c, std::ostream* os) {
  *os << c.name;
}

const MappingCase kMappingCases[] = {
    {"WindowPrior", -2, 8, 0.01, 3, true},
    {"DataView", -1, 8, -2, 4, true},
    {"Unit", 0, 1, 0, 1, true},
    {"Shifted", 100, 100.5, 1, 2, true},
    {"Zoomed", 2.1925, 2.1935, 0.65, 0.651, true},
    {"Widest", -1000000, 1000000, 1e-6, 1000000, true},
    // Off by 24 columns, by 0.04 columns, by 0.99 rows, by 1.6e8 columns.
    {"FarLeft", 99.9999, 100, 1, 1.0001, false},
    {"ZoomedOddWidth", 2.1925, 2.19351, 0.65, 0.65103, false},
    {"FarUp", 3.9999, 4.0001, 3.978990927900684, 3.979090927900684, false},
    {"Farest", 999999.9999999, 1000000, 1, 2, false},
    // Scales beyond the float range.
    {"TinyP1", 5e-324, 1e-323, 1, 2, false},
    {"TinyP2", -2, 8, 1e-300, 1.0000000000000002e-300, false},
};

class FrameMappingCase : public ::testing::TestWithParam<MappingCase> {};

// Kept float mappings place every point within the tolerance; double ones
// within a millionth of a pixel: checked on random points of the ranges
// against the exact proportions in long double.
TEST_P(FrameMappingCase, PlacesPointsAsTheExactMapping) {
  const MappingCase& c = GetParam();
  trace::TracedSurface traced(680, 441);
  const PlotFrame frame(traced.surface(), c.x1, c.x2, c.y1, c.y2);
  EXPECT_EQ(frame.keepsFloatMapping(680, 441), c.keepsFloat);
  const FrameMapping at = frame.placement(680, 441);
  ASSERT_EQ(at.inFloat(), c.keepsFloat);
  const double tolerance = c.keepsFloat ? FrameMapping::kFloatTolerance : 1e-6;
  std::mt19937_64 random(18);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i <= 1000; ++i) {
    // Both ends first, then points between them.
    const double u = i == 0 ? 0 : i == 1 ? 1 : unit(random);
    const double x = std::clamp(c.x1 + u * (c.x2 - c.x1), c.x1, c.x2);
    const double y = std::clamp(c.y1 + u * (c.y2 - c.y1), c.y1, c.y2);
    const long double column =
        680.0L * ((static_cast<long double>(x) - c.x1) / (static_cast<long double>(c.x2) - c.x1));
    const long double row =
        441.0L * ((static_cast<long double>(c.y2) - y) / (static_cast<long double>(c.y2) - c.y1));
    ASSERT_NEAR(at.column(x), static_cast<double>(column), tolerance) << "x = " << x;
    ASSERT_NEAR(at.row(y), static_cast<double>(row), tolerance) << "y = " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(PlotFrame, FrameMappingCase, ::testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
