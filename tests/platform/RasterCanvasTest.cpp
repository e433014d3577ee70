/*
 * Paints with a RasterCanvas and checks the pixels in two ways: against small pictures written as
 * text, and against Reference, a slow painter that applies the drawing rules in wide integers.
 * Both passes each call to the canvas and the reference, so a test draws once and then asks for
 * the differences. Further groups cover coordinates up to the limits of int inside a guarded
 * buffer, repeated dots with changes in between, and the progress hook. Reading the canvas's image
 * paints its queued calls, so a test that reads after each call does not exercise the queue.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/RasterCanvas.h"

namespace {

// Sides can be 2^32 - 1 long, and the ellipse rule multiplies four of them: that stays just below
// 2^128. __extension__ keeps pedantic builds from warning about the type.
__extension__ typedef unsigned __int128 U128;
using I64 = std::int64_t;

// TColor has red in the low byte, so kPen is pure red and the background is red 0x30, green 0x20,
// blue 0x10. The five colours must differ, because picture() gives each its own letter.
constexpr TColor kBackground = 0x102030;
constexpr TColor kPen = 0x0000FF;
constexpr TColor kBrush = 0x00FF00;
constexpr TColor kPen2 = 0xFF0000;
constexpr TColor kBrush2 = 0x00FFFF;

// Drops the alpha byte and swaps red and blue: the opaque blue 0xFF0000FF becomes 0xFF0000.
TColor colorOf(QRgb rgb) {
  return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
}

QImage makeImage(int width, int height, TColor fill = kBackground) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(fill & 0xFF, (fill >> 8) & 0xFF, (fill >> 16) & 0xFF));
  return image;
}

// The image as text, one character per pixel, rows separated by newlines.
std::string picture(const QImage& image) {
  // A colour outside the legend prints as '?', which no expected picture contains, so a stray
  // colour fails the comparison.
  static const std::map<TColor, char> kLegend = {
      {kBackground, '.'}, {kPen, 'P'}, {kBrush, 'B'}, {kPen2, 'Q'}, {kBrush2, 'C'}};
  std::string text;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const auto it = kLegend.find(colorOf(image.pixel(x, y)));
      text += it == kLegend.end() ? '?' : it->second;
    }
    text += '\n';
  }
  return text;
}

// Builds the expected text in the layout of picture(), with a newline after the last row too.
std::string lines(std::initializer_list<const char*> rows) {
  std::string text;
  for (const char* row : rows) {
    text += row;
    text += '\n';
  }
  return text;
}

// ---- A per-pixel reference ----------------------------------------------
//
// Each primitive decides every pixel of the image on its own from the rule,
// the way one would check it by hand; only the line walks its pixels, over
// the steps whose major coordinate can reach the image.

struct Area {
  // Half open: columns l to r - 1 and rows t to b - 1. The fields are 64 bits wide so that r - l
  // does not overflow when the corners are INT_MIN and INT_MAX.
  I64 l, t, r, b;
};

// Sorts the corners, so they may come in any order. Equal coordinates give an area that covers no
// pixel.
Area areaOf(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool covers(const Area& a, I64 x, I64 y) {
  return x >= a.l && x < a.r && y >= a.t && y < a.b;
}

// The pixel centre lies in the closed inscribed ellipse:
// ((x+0.5-cx)/(w/2))² + ((y+0.5-cy)/(h/2))² <= 1, scaled by 4w²h².
bool inEllipse(const Area& a, I64 x, I64 y) {
  // This test also keeps the arithmetic below in range: inside the area the doubled distances are
  // smaller than w and h, so the products fit and the unsigned subtraction at the end cannot wrap.
  if (!covers(a, x, y)) {
    return false;
  }
  const U128 w = static_cast<U128>(a.r - a.l);
  const U128 h = static_cast<U128>(a.b - a.t);
  // Twice the distance from the pixel centre to the ellipse centre, which keeps half pixels whole.
  // For the area 3,2 to 5,4 and pixel (3,2) both are -1, and the rule reads 1 * 4 <= 16 - 4, so
  // the pixel is inside.
  const I64 sx = 2 * x + 1 - (a.l + a.r);
  const I64 sy = 2 * y + 1 - (a.t + a.b);
  const U128 dx = static_cast<U128>(sx < 0 ? -sx : sx);
  const U128 dy = static_cast<U128>(sy < 0 ? -sy : sy);
  // The second term is subtracted on the right instead of added on the left, because the sum of
  // both could exceed 128 bits.
  return dx * dx * h * h <= w * w * h * h - dy * dy * w * w;
}

// Paints into a plain array of TColor. Pen, brush and width are read at the time of each call, so
// set them before drawing. The current position outlives reset() and fill(), and the random test
// needs the canvas to keep its own when the image is replaced.
class Reference {
 public:
  Reference(int width, int height, TColor background) { reset(width, height, background); }

  TColor pen = clBlack;
  TColor brush = clWhite;
  int penWidth = 1;

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] TColor at(int x, int y) const { return pixels_[index(x, y)]; }

  void reset(int width, int height, TColor background) {
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background);
  }

  // A covered pixel takes the pen when it lies within p pixels of a side, else the brush. For 2,1
  // to 7,5 and p = 1 the ring is columns 2 and 6 and rows 1 and 4. The sums are 64-bit, so a pen
  // of INT_MAX does not overflow.
  void rectangle(int x1, int y1, int x2, int y2) {
    const Area a = areaOf(x1, y1, x2, y2);
    const I64 p = std::max(penWidth, 1);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (covers(a, x, y)) {
          const bool ring = x < a.l + p || x >= a.r - p || y < a.t + p || y >= a.b - p;
          set(x, y, ring ? pen : brush);
        }
      }
    }
  }

  // An inside pixel belongs to the outline when a walk of at most p steps left, right, up or down
  // leaves the ellipse.
  void ellipse(int x1, int y1, int x2, int y2) {
    const Area a = areaOf(x1, y1, x2, y2);
    const I64 p = std::max(penWidth, 1);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        if (!inEllipse(a, x, y)) {
          continue;
        }
        bool edge = false;
        // Stops at the first step that leaves the ellipse. An interior pixel takes all p steps, so
        // the time grows with the pen width.
        for (I64 k = 1; k <= p && !edge; ++k) {
          edge = !inEllipse(a, x - k, y) || !inEllipse(a, x + k, y) || !inEllipse(a, x, y - k) ||
                 !inEllipse(a, x, y + k);
        }
        set(x, y, edge ? pen : brush);
      }
    }
  }

  void moveTo(int x, int y) {
    x_ = x;
    y_ = y;
  }

  // Step k along the major axis moves the minor coordinate by
  // round(k * minor / major), halves away from the start; the target
  // pixel is not drawn.
  void lineTo(int x, int y) {
    // The old position is taken before moveTo() overwrites it. The position moves to the target
    // even if nothing is drawn, so the next line starts there.
    const I64 x0 = x_;
    const I64 y0 = y_;
    moveTo(x, y);
    const I64 dx = I64{x} - x0;
    const I64 dy = I64{y} - y0;
    // A 45 degree line counts as x-major; both choices would give the same pixels, as the offset
    // then equals k.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const I64 major = xMajor ? std::abs(dx) : std::abs(dy);
    const I64 minor = xMajor ? std::abs(dy) : std::abs(dx);
    const I64 majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const I64 minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const I64 start = xMajor ? x0 : y0;
    const I64 p = std::max(penWidth, 1);
    // The extent of the image along the major axis. It bounds the steps below, so a line over the
    // whole int range costs only about as many steps as the image is wide or high.
    const I64 size = xMajor ? width_ : height_;
    // Only steps within a pen's reach of the image along the major axis.
    I64 kFirst = majorSign > 0 ? -p - start : start - size - p;
    I64 kLast = majorSign > 0 ? size + p - start : start + p;
    // Step 0 is the start and step major would be the target, which is left out. A line of zero
    // length gets kLast = -1, so the loop does not run and the division by major is not reached.
    kFirst = std::max<I64>(kFirst, 0);
    kLast = std::min(kLast, major - 1);
    for (I64 k = kFirst; k <= kLast; ++k) {
      // Rounds k * minor / major to the nearest whole number, halves up. From (0,1) to (4,2),
      // major is 4 and minor 1: k = 1 gives 6 / 8 = 0 and k = 2 gives 8 / 8 = 1. The sign is
      // applied afterwards, so halves go away from the start in both directions. The product can
      // exceed 64 bits.
      const auto offset = static_cast<I64>(
          (2 * static_cast<U128>(k) * static_cast<U128>(minor) + static_cast<U128>(major)) /
          (2 * static_cast<U128>(major)));
      const I64 along = start + majorSign * k;
      const I64 across = (xMajor ? y0 : x0) + minorSign * offset;
      square(xMajor ? along : across, xMajor ? across : along, p);
    }
  }

  void fill(TColor color) { std::fill(pixels_.begin(), pixels_.end(), color); }

 private:
  // Stamps a p by p pen square, clipped to the image. An odd pen is centred on the pixel; an even
  // one has its extra row and column below and to the right: p = 2 covers cx and cx + 1, p = 3
  // covers cx - 1 to cx + 1.
  void square(I64 cx, I64 cy, I64 p) {
    const I64 before = (p - 1) / 2;
    for (I64 y = std::max<I64>(cy - before, 0); y < std::min<I64>(cy - before + p, height_); ++y) {
      for (I64 x = std::max<I64>(cx - before, 0); x < std::min<I64>(cx - before + p, width_); ++x) {
        set(static_cast<int>(x), static_cast<int>(y), pen);
      }
    }
  }

  // Row by row, without a bounds check: callers must pass a pixel inside the image.
  [[nodiscard]] std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  void set(int x, int y, TColor color) { pixels_[index(x, y)] = color; }

  int width_ = 0;
  int height_ = 0;
  std::vector<TColor> pixels_;
  int x_ = 0;
  int y_ = 0;
};

std::string hex(TColor c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", static_cast<unsigned>(c) & 0xFFFFFFu);
  return buf;
}

// "" when the image equals the reference, else the first few differences.
std::string differences(const QImage& image, const Reference& want) {
  // Must come before the loop, which reads both sides at the same coordinates and relies on equal
  // sizes.
  if (image.width() != want.width() || image.height() != want.height()) {
    return "image is " + std::to_string(image.width()) + "x" + std::to_string(image.height());
  }
  std::ostringstream out;
  int count = 0;
  for (int y = 0; y < want.height(); ++y) {
    for (int x = 0; x < want.width(); ++x) {
      const TColor got = colorOf(image.pixel(x, y));
      // Counts every differing pixel but lists only the first six, which keeps the message short
      // while the total stays right.
      if (got != want.at(x, y) && ++count <= 6) {
        out << " (" << x << "," << y << ") got " << hex(got) << " want " << hex(want.at(x, y))
            << ";";
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ:" + out.str();
}

// A canvas and the reference, given the same calls.
struct Both {
  // Tests that replace the canvas's image directly must also call ref.fill() or ref.reset(), or
  // the two sides no longer describe the same drawing.
  RasterCanvas canvas;
  Reference ref;

  Both(int width, int height) : canvas(makeImage(width, height)), ref(width, height, kBackground) {}

  // Writes colour and width on each call, even when they are unchanged. Leaving out the width sets
  // it back to 1.
  void pen(TColor color, int width = 1) {
    canvas.Pen.setColor(color);
    canvas.Pen.setWidth(width);
    ref.pen = color;
    ref.penWidth = width;
  }
  void brush(TColor color) {
    canvas.Brush.setColor(color);
    ref.brush = color;
  }
  // The reference first: a progress hook, which comes at the end of the
  // canvas's call, then finds it up to date.
  void rectangle(int x1, int y1, int x2, int y2) {
    ref.rectangle(x1, y1, x2, y2);
    canvas.Rectangle(x1, y1, x2, y2);
  }
  void ellipse(int x1, int y1, int x2, int y2) {
    ref.ellipse(x1, y1, x2, y2);
    canvas.Ellipse(x1, y1, x2, y2);
  }
  void moveTo(int x, int y) {
    ref.moveTo(x, y);
    canvas.MoveTo(x, y);
  }
  void lineTo(int x, int y) {
    ref.lineTo(x, y);
    canvas.LineTo(x, y);
  }
  // The global qualifier is needed because this member hides the free function of the same name.
  [[nodiscard]] std::string differences() { return ::differences(canvas.image(), ref); }
};

// Gives each test a fresh canvas of 10 by 8 background pixels with the pen and brush already set.
class RasterTest : public ::testing::Test {
 protected:
  RasterTest() {
    canvas.Pen.setColor(kPen);
    canvas.Brush.setColor(kBrush);
  }
  RasterCanvas canvas{makeImage(10, 8)};
};

// ---- Rectangle ------------------------------------------------------------

const std::string kRectangle2175 = lines({
    "..........",
    "..PPPPP...",
    "..PBBBP...",
    "..PBBBP...",
    "..PPPPP...",
    "..........",
    "..........",
    "..........",
});

TEST_F(RasterTest, RectangleOutlinesWithThePenFillsWithTheBrushAndStopsBeforeTheFarCorner) {
  canvas.Rectangle(2, 1, 7, 5);
  EXPECT_EQ(picture(canvas.image()), kRectangle2175);
}

// The image is replaced before each order of corners, so that a call which drew nothing could not
// pass on the picture left by the one before.
TEST_F(RasterTest, RectangleCornersInAnyOrderCoverTheSameArea) {
  const int corners[][4] = {{7, 5, 2, 1}, {2, 5, 7, 1}, {7, 1, 2, 5}};
  for (const auto& c : corners) {
    SCOPED_TRACE(::testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
    canvas.setImage(makeImage(10, 8));
    canvas.Rectangle(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(picture(canvas.image()), kRectangle2175);
  }
}

// A width or height of 0 covers no pixel, even though the pen is one pixel wide. The image is kept
// between the calls, as each of them has to leave it blank.
TEST_F(RasterTest, ZeroExtentDrawsNothing) {
  const std::string blank = picture(canvas.image());
  const int calls[][4] = {{3, 1, 3, 6}, {1, 4, 8, 4}, {5, 5, 5, 5}};
  for (const auto& c : calls) {
    SCOPED_TRACE(::testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
    canvas.Rectangle(c[0], c[1], c[2], c[3]);
    canvas.Ellipse(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(picture(canvas.image()), blank);
  }
}

// The area is 8 by 7 pixels, columns 1 to 8 and rows 1 to 7. Two pixels go on each side, which
// leaves 4 by 3 for the brush.
TEST_F(RasterTest, WiderPenGrowsTheRingInwards) {
  canvas.Pen.setWidth(2);
  canvas.Rectangle(1, 1, 9, 8);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         "..........",
                                         ".PPPPPPPP.",
                                         ".PPPPPPPP.",
                                         ".PPBBBBPP.",
                                         ".PPBBBBPP.",
                                         ".PPBBBBPP.",
                                         ".PPPPPPPP.",
                                         ".PPPPPPPP.",
                                     }));
}

// INT_MIN is in the list because it has no positive counterpart in int and subtracting from it
// overflows.
TEST_F(RasterTest, PenWidthBelowOneDrawsAsOne) {
  for (const int width : {0, -4, INT_MIN}) {
    SCOPED_TRACE(width);
    canvas.setImage(makeImage(10, 8));
    canvas.Pen.setWidth(width);
    canvas.Rectangle(2, 1, 7, 5);
    EXPECT_EQ(picture(canvas.image()), kRectangle2175);
  }
}

// With INT_MAX, adding the width to a coordinate overflows an int, so this checks the arithmetic
// as well as the picture.
TEST_F(RasterTest, PenWiderThanTheAreaPaintsItAllWithThePen) {
  canvas.Pen.setWidth(INT_MAX);
  canvas.Rectangle(2, 1, 7, 5);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         "..........",
                                         "..PPPPP...",
                                         "..PPPPP...",
                                         "..PPPPP...",
                                         "..PPPPP...",
                                         "..........",
                                         "..........",
                                         "..........",
                                     }));
}

// The first box covers columns 0 to 10 and the second 10 to 20. Column 10 is in both and shows the
// later call's pen. Column 21 and row 11 stay background, as the far corner is excluded.
TEST(RasterPaving, NeighbouringBoxesShareTheirEdgeInTheSecondsPen) {
  RasterCanvas canvas(makeImage(22, 12));
  canvas.Pen.setColor(kPen);
  canvas.Brush.setColor(kBrush);
  canvas.Rectangle(0, 0, 11, 11);
  canvas.Pen.setColor(kPen2);
  canvas.Brush.setColor(kBrush2);
  canvas.Rectangle(10, 0, 21, 11);
  const std::string inner = "PBBBBBBBBBQCCCCCCCCCQ.\n";
  std::string want = "PPPPPPPPPPQQQQQQQQQQQ.\n";
  for (int row = 1; row < 10; ++row) {
    want += inner;
  }
  want += "PPPPPPPPPPQQQQQQQQQQQ.\n";
  want += "......................\n";
  EXPECT_EQ(picture(canvas.image()), want);
}

// 0x123456 has red 0x56, green 0x34 and blue 0x12, so it is stored as 0xFF563412. The raw word is
// read because pixel() would report an opaque alpha whatever byte is stored.
TEST(RasterColors, TColorRedLowByteBecomesAnOpaqueQRgb) {
  const struct {
    TColor color;
    QRgb stored;
  } cases[] = {{clRed, 0xFFFF0000u},   {clBlue, 0xFF0000FFu},  {0x123456, 0xFF563412u},
               {clBlack, 0xFF000000u}, {clWhite, 0xFFFFFFFFu}, {clOlive, 0xFF808000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.color));
    RasterCanvas canvas(makeImage(2, 2));
    canvas.Pen.setColor(c.color);
    canvas.Rectangle(0, 0, 1, 1);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(canvas.image().constScanLine(0))[0], c.stored);
  }
}

// ---- Ellipse --------------------------------------------------------------

TEST_F(RasterTest, RadiusOneDotIsATwoByTwoPenSquare) {
  // Each of the four pixel centres is half a pixel from the centre both ways: 0.25 + 0.25 is
  // within 1, so all are inside. Each also has a neighbour outside, so all take the pen.
  canvas.Ellipse(3, 2, 5, 4);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         "..........",
                                         "..........",
                                         "...PP.....",
                                         "...PP.....",
                                         "..........",
                                         "..........",
                                         "..........",
                                         "..........",
                                     }));
}

// The radius is 4 and the centre (5,5). In row 1 the centres lie 3.5 above it: column 3 gives
// 12.25 + 2.25 = 14.5, within 16, while column 2 gives 18.5 and stays out.
TEST(RasterEllipse, CircleHasAPenOutlineAroundABrushInterior) {
  RasterCanvas canvas(makeImage(10, 10));
  canvas.Pen.setColor(kPen);
  canvas.Brush.setColor(kBrush);
  canvas.Ellipse(1, 1, 9, 9);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         "..........",
                                         "...PPPP...",
                                         "..PBBBBP..",
                                         ".PBBBBBBP.",
                                         ".PBBBBBBP.",
                                         ".PBBBBBBP.",
                                         ".PBBBBBBP.",
                                         "..PBBBBP..",
                                         "...PPPP...",
                                         "..........",
                                     }));
}

// The corners come in reverse order. The area is 7 by 4, so the middle column runs through pixel
// centres while the middle height falls between two rows.
TEST(RasterEllipse, OddWidthEllipse) {
  RasterCanvas canvas(makeImage(9, 6));
  canvas.Pen.setColor(kPen);
  canvas.Brush.setColor(kBrush);
  canvas.Ellipse(8, 5, 1, 1);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         ".........",
                                         "..PPPPP..",
                                         ".PBBBBBP.",
                                         ".PBBBBBP.",
                                         "..PPPPP..",
                                         ".........",
                                     }));
}

// Every small and middling area, at several pen widths: the fast path for
// dots and the row spans both against the per-pixel rule, and mirror
// symmetric about both axes.
TEST(RasterEllipse, MatchesThePixelRuleAndIsSymmetric) {
  // The largest area ends at (18,19) in an image of 20 by 20, so clipping plays no part here.
  for (int penWidth = 1; penWidth <= 3; ++penWidth) {
    for (int w = 1; w <= 16; ++w) {
      for (int h = 1; h <= 16; ++h) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " pen " << penWidth);
        Both both(20, 20);
        both.pen(kPen, penWidth);
        both.brush(kBrush);
        both.ellipse(2, 3, 2 + w, 3 + h);
        ASSERT_EQ(both.differences(), "");
        for (int j = 0; j < h; ++j) {
          for (int i = 0; i < w; ++i) {
            const QRgb here = both.canvas.image().pixel(2 + i, 3 + j);
            // Compares the canvas with itself, column i with w - 1 - i and, below, row j with h -
            // 1 - j, so a lopsided shape shows even without the reference.
            ASSERT_EQ(here, both.canvas.image().pixel(2 + w - 1 - i, 3 + j)) << i << "," << j;
            ASSERT_EQ(here, both.canvas.image().pixel(2 + i, 3 + h - 1 - j)) << i << "," << j;
          }
        }
        // With at most two columns or rows each inside pixel touches the outside, so no brush
        // pixel may appear.
        if (w <= 2 || h <= 2) {
          EXPECT_EQ(picture(both.canvas.image()).find('B'), std::string::npos) << "no interior";
        }
      }
    }
  }
}

// ---- LineTo ---------------------------------------------------------------

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  int penWidth;
  std::string want;
};

// For the shallow line the offset of step k is (4k + 5) / 10 in whole numbers: 0, 0, 1, 1, 2 for
// the five steps from column 0 to 4. The pen 3 line reaches one pixel beyond its steps on both
// sides, the pen 2 line only to the right and down.
TEST(RasterLine, PaintsFromTheCurrentPositionUpToButExcludingTheTarget) {
  const LineCase cases[] = {
      {"horizontal", 1, 1, 6, 1, 1, lines({"........", ".PPPPP..", "........", "........"})},
      {"leftwards", 6, 2, 1, 2, 1, lines({"........", "........", "..PPPPP.", "........"})},
      {"vertical", 3, 0, 3, 3, 1, lines({"...P....", "...P....", "...P....", "........"})},
      {"diagonal", 0, 0, 4, 4, 1, lines({"P.......", ".P......", "..P.....", "...P...."})},
      {"shallow", 0, 0, 5, 2, 1, lines({"PP......", "..PP....", "....P...", "........"})},
      // The half step at k = 2 rounds away from the start.
      {"tie", 0, 1, 4, 2, 1, lines({"........", "PP......", "..PP....", "........"})},
      {"pen 3", 2, 1, 6, 1, 3, lines({".PPPPPP.", ".PPPPPP.", ".PPPPPP.", "........"})},
      {"pen 2", 2, 1, 6, 1, 2, lines({"........", "..PPPPP.", "..PPPPP.", "........"})},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    RasterCanvas canvas(makeImage(8, 4));
    canvas.Pen.setColor(kPen);
    canvas.Pen.setWidth(c.penWidth);
    canvas.MoveTo(c.x0, c.y0);
    canvas.LineTo(c.x1, c.y1);
    EXPECT_EQ(picture(canvas.image()), c.want);
  }
}

// Each line leaves its target out and the next one starts there, so the corner (5,1) is painted by
// the last call and (5,4) by none.
TEST_F(RasterTest, PolylineJoinsAtCornersAndLeavesTheLastPointOut) {
  canvas.MoveTo(1, 1);
  canvas.LineTo(5, 1);
  canvas.LineTo(5, 1);  // zero length: nothing
  canvas.LineTo(5, 4);
  EXPECT_EQ(picture(canvas.image()), lines({
                                         "..........",
                                         ".PPPPP....",
                                         ".....P....",
                                         ".....P....",
                                         "..........",
                                         "..........",
                                         "..........",
                                         "..........",
                                     }));
}

TEST_F(RasterTest, ZeroLengthLineDrawsNothing) {
  const std::string blank = picture(canvas.image());
  canvas.MoveTo(4, 4);
  canvas.LineTo(4, 4);
  EXPECT_EQ(picture(canvas.image()), blank);
}

// Lines from the centre to every point of a ring, so every octant and
// every slope of the ring, at several pen widths.
TEST(RasterLine, MatchesThePixelRuleInEveryDirection) {
  // The targets lie 9 pixels from (12,12) along at least one axis. Even the widest pen, which
  // reaches 2 pixels to the right and down, stays inside the 24 by 24 image, so clipping is left
  // to the tests below.
  for (int penWidth = 1; penWidth <= 4; ++penWidth) {
    for (int d = -9; d <= 9; ++d) {
      const int targets[][2] = {{d, -9}, {d, 9}, {-9, d}, {9, d}};
      for (const auto& t : targets) {
        SCOPED_TRACE(::testing::Message() << "to " << t[0] << "," << t[1] << " pen " << penWidth);
        Both both(24, 24);
        both.pen(kPen, penWidth);
        both.moveTo(12, 12);
        both.lineTo(12 + t[0], 12 + t[1]);
        ASSERT_EQ(both.differences(), "");
      }
    }
  }
}

// ---- Clipping -------------------------------------------------------------

// An image inside a larger buffer: whole guard rows above and below and
// guard columns right of every row, which must stay untouched.
class GuardedImage {
 public:
  // Two spare rows above and below, and three spare columns. A 37 by 26 image gets a stride of 40
  // words and 30 rows, 1200 words in all.
  static constexpr int kGuardRows = 2;
  static constexpr int kGuardColumns = 3;
  static constexpr std::uint32_t kGuard = 0xDEADBEEF;

  // The image does not own its pixels: it points past the upper guard rows into storage_, with the
  // stride in bytes. A copy of the object would have an image that still points into the first
  // one's buffer.
  GuardedImage(int width, int height)
      : width_(width),
        height_(height),
        stride_(width + kGuardColumns),
        storage_(static_cast<std::size_t>(stride_) * (height + 2 * kGuardRows), kGuard),
        image(reinterpret_cast<uchar*>(storage_.data() + kGuardRows * stride_), width, height,
              stride_ * 4, QImage::Format_RGB32) {
    // The same colour as kBackground, given as red, green, blue.
    image.fill(QColor(0x30, 0x20, 0x10));
  }

  // Counts guard words that no longer hold kGuard. With a stride of 40, word 79 is in row -1 and a
  // guard, word 80 is pixel (0,0), and word 117 is column 37 of row 0, the first guard to the
  // right of a 37-pixel row.
  [[nodiscard]] int damagedGuards() const {
    int damaged = 0;
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      const auto row = static_cast<int>(i) / stride_ - kGuardRows;
      const auto column = static_cast<int>(i) % stride_;
      const bool guard = row < 0 || row >= height_ || column >= width_;
      damaged += guard && storage_[i] != kGuard ? 1 : 0;
    }
    return damaged;
  }

 private:
  int width_;
  int height_;
  int stride_;
  // Must be declared before image, since members are initialised in that order and image needs the
  // address of this buffer.
  std::vector<std::uint32_t> storage_;

 public:
  // Over the buffer; a canvas that takes it over paints into the buffer.
  QImage image;
};

struct ClipCase {
  const char* name;
  char primitive;  // 'R'ectangle, 'E'llipse, 'L'ine (from the first two)
  // The two corners of a box or ellipse, or the start and the target of a line.
  int a, b, c, d;
  int penWidth;
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.name << ": " << c.primitive << " " << c.a << " " << c.b << " " << c.c << " " << c.d
       << " pen " << c.penWidth;
}

// Differences of two such values still fit in an int, but their products do not, so these cases
// test other steps of the arithmetic than INT_MIN and INT_MAX, whose difference already overflows.
constexpr int kBig = 100000000;

const ClipCase kClipCases[] = {
    {"rect all negative", 'R', -50, -40, -1, -1, 1},
    {"rect from minus big", 'R', -kBig, -kBig, 20, 15, 1},
    {"rect to plus big", 'R', 10, 5, kBig, kBig, 2},
    {"rect whole int range", 'R', INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},
    {"rect int range pen max", 'R', INT_MIN, 3, INT_MAX, 20, INT_MAX},
    {"rect edge inside", 'R', -kBig, 4, 30, kBig, 3},
    {"ellipse all negative", 'E', -50, -40, -1, -1, 1},
    {"ellipse huge around", 'E', -kBig, -kBig, kBig, kBig, 1},
    {"ellipse whole int range", 'E', INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},
    {"ellipse tall", 'E', 3, INT_MIN, 40, INT_MAX, 1},
    {"ellipse wide", 'E', INT_MIN, 5, INT_MAX, 28, 2},
    {"ellipse right edge crossing", 'E', -2 * kBig, -kBig, 30, kBig, 1},
    {"ellipse bottom edge crossing", 'E', -kBig, -2 * kBig, kBig, 20, 3},
    {"ellipse corner crossing", 'E', 20, 15, 20 - kBig, 15 - kBig, 1},
    {"ellipse pen max", 'E', -kBig, -kBig, 30, 20, INT_MAX},
    // The top and bottom rows start at column 10, where a square root in
    // doubles gives 9.
    {"ellipse edge beyond double precision", 'E', -416341320, 5, 2043126179, 9, 1},
    {"line huge horizontal", 'L', -kBig, 7, kBig, 7, 1},
    {"line huge vertical", 'L', 9, kBig, 9, -kBig, 1},
    {"line huge diagonal", 'L', -kBig, -kBig + 3, kBig, kBig + 3, 1},
    {"line int range diagonal", 'L', INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1},
    {"line int range anti-diagonal", 'L', INT_MIN, INT_MAX, INT_MAX, INT_MIN, 1},
    {"line int range shallow", 'L', INT_MIN, -5, INT_MAX, 40, 1},
    {"line int range steep", 'L', 60, INT_MAX, -20, INT_MIN, 2},
    {"line shallow through", 'L', -kBig, -3, kBig, 30, 1},
    {"line steep through", 'L', 2, kBig, 40, -kBig, 3},
    {"line from far to inside", 'L', INT_MIN, INT_MIN, 10, 10, 1},
    {"line outside", 'L', -kBig, -kBig, kBig, -kBig + 10, 1},
};

// Runs one case on the canvas and the reference, both 37 by 26 pixels.
class RasterClipping : public ::testing::TestWithParam<ClipCase> {};

// Touches only the image's pixels, and those as the pixel rule says.
TEST_P(RasterClipping, MatchesThePixelRule) {
  const ClipCase& c = GetParam();
  GuardedImage guarded(37, 26);
  // Moved rather than copied: a second QImage sharing the pixels would make the canvas detach to
  // its own memory when it paints, and the guards would then prove nothing.
  RasterCanvas canvas(std::move(guarded.image));
  Reference ref(37, 26, 0x102030);
  canvas.Pen.setColor(kPen);
  canvas.Pen.setWidth(c.penWidth);
  canvas.Brush.setColor(kBrush);
  ref.pen = kPen;
  ref.penWidth = c.penWidth;
  ref.brush = kBrush;
  switch (c.primitive) {
    case 'R':
      canvas.Rectangle(c.a, c.b, c.c, c.d);
      ref.rectangle(c.a, c.b, c.c, c.d);
      break;
    case 'E':
      canvas.Ellipse(c.a, c.b, c.c, c.d);
      // The per-pixel rule cannot walk a pen of INT_MAX steps; capped at 64
      // it decides the same, as every image pixel of these cases lies within
      // 64 steps of the area's edge.
      ref.penWidth = std::min(c.penWidth, 64);
      ref.ellipse(c.a, c.b, c.c, c.d);
      break;
    default:
      canvas.MoveTo(c.a, c.b);
      canvas.LineTo(c.c, c.d);
      ref.moveTo(c.a, c.b);
      ref.lineTo(c.c, c.d);
      break;
  }
  // The image is read before the guards are counted, because reading it paints the calls still
  // queued.
  const QImage painted = canvas.image();
  EXPECT_EQ(guarded.damagedGuards(), 0);
  EXPECT_EQ(differences(painted, ref), "");
}

INSTANTIATE_TEST_SUITE_P(
    HugeAndNegative, RasterClipping, ::testing::ValuesIn(kClipCases), [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "rect all negative" becomes
      // rect_all_negative. Case names must still differ after this change.
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(),
          [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

TEST(RasterImage, AnImageThatIsNot32BitRgbIsLeftAlone) {
  QImage gray(6, 6, QImage::Format_Grayscale8);
  gray.fill(7);
  // An 8-bit image and a null one. The null image has no pixels, so both constBits() calls give a
  // null pointer there.
  for (const QImage& image : {gray, QImage()}) {
    // Shares the pixels until it paints, which would leave image as it was.
    RasterCanvas canvas(image);
    canvas.Rectangle(0, 0, 5, 5);
    canvas.Ellipse(0, 0, 5, 5);
    canvas.MoveTo(0, 0);
    canvas.LineTo(5, 5);
    const QImage after = canvas.image();
    EXPECT_EQ(after, image);
    // The same address means the canvas did not even detach, which equal pixels alone would not
    // show.
    EXPECT_EQ(after.constBits(), image.constBits()) << "no pixel written";
  }
}

// ---- Repeated dots --------------------------------------------------------

// A dot is drawn, something happens, the same dot is drawn again: it must
// show whatever happened in between.
TEST(RasterDots, ARepeatedDotIsRedrawnWhenAnythingChangedInBetween) {
  const struct {
    const char* name;
    // Must act on the canvas and the reference alike, since the two are compared after the second
    // dot.
    std::function<void(Both&)> between;
  } cases[] = {
      {"nothing", [](Both&) {}},
      {"same pen colour written", [](Both& b) { b.pen(kPen); }},
      {"pen colour", [](Both& b) { b.pen(kPen2); }},
      {"pen colour there and back",
       [](Both& b) {
         // The pen ends as it began, so the second dot must look like the first although the
         // colour was written twice in between.
         b.pen(kPen2);
         b.pen(kPen);
       }},
      {"brush colour on a larger dot", [](Both& b) { b.brush(kBrush2); }},
      {"pen width", [](Both& b) { b.pen(kPen, 2); }},
      {"a rectangle over it", [](Both& b) { b.rectangle(0, 0, 12, 12); }},
      {"a line over it",
       [](Both& b) {
         b.moveTo(0, 5);
         b.lineTo(12, 5);
       }},
      {"a move", [](Both& b) { b.moveTo(1, 1); }},
      {"an ellipse elsewhere then the image replaced",
       [](Both& b) {
         // This ellipse goes into the old image, so it must not turn up in the new one, even if it
         // was still waiting to be painted.
         b.ellipse(0, 0, 2, 2);
         b.canvas.setImage(makeImage(12, 12));
         b.ref.fill(kBackground);
       }},
      {"the image replaced, same size",
       [](Both& b) {
         b.canvas.setImage(makeImage(12, 12));
         b.ref.reset(12, 12, kBackground);
       }},
      {"the image replaced, larger",
       [](Both& b) {
         b.canvas.setImage(makeImage(20, 16));
         b.ref.reset(20, 16, kBackground);
       }},
      {"another canvas painted the image",
       [](Both& b) {
         // Paints a second canvas wholly in the background colour and hands its image back, which
         // wipes the first dot. The second dot must therefore be painted in full.
         RasterCanvas other(b.canvas.image());
         other.Pen.setColor(kBackground);
         other.Brush.setColor(kBackground);
         other.Rectangle(0, 0, 12, 12);
         b.canvas.setImage(other.image());
         b.ref.fill(kBackground);
       }},
  };
  for (const auto& c : cases) {
    // A dot of 2 is all pen. From 3 on there is a brush pixel in the middle, so only the larger
    // sizes can show a change of brush.
    for (const int size : {2, 3, 6}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", dot of " << size);
      Both both(12, 12);
      both.pen(kPen);
      both.brush(kBrush);
      both.ellipse(4, 4, 4 + size, 4 + size);
      c.between(both);
      both.ellipse(4, 4, 4 + size, 4 + size);
      EXPECT_EQ(both.differences(), "");
    }
  }
}

// Long random runs of the program's mix: mostly dots, often repeated, with
// pen writes of the same colour between them, and now and then boxes,
// lines, other ellipses, colour and width changes and replacements of the
// image. Checked against the reference now and then, so that queued calls
// pile up in between (reading the image paints them).
TEST(RasterDots, RandomDrawingMatchesThePixelRule) {
  // Fixed seeds repeat the same calls on each run, and the seed and step in the message lead back
  // to a failure.
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    // Both ends are included, so pick(0, 99) gives a hundred outcomes and the limits below read as
    // percentages.
    const auto pick = [&](int lo, int hi) {
      return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // The background colour is among them, so drawing can also erase what was there.
    const TColor colors[] = {kPen, kBrush, kPen2, kBrush2, kBackground};
    const auto color = [&] { return colors[pick(0, 4)]; };
    Both both(31, 23);
    int x = 0;
    int y = 0;
    int penWidth = 1;
    TColor pen = kPen;
    std::string since;  // the calls since the last check
    for (int step = 0; step < 3000; ++step) {
      std::ostringstream what;
      const int roll = pick(0, 99);
      const int w = both.ref.width();
      const int h = both.ref.height();
      if (roll < 55) {
        // Rolls below 25 keep the last place, which makes many dots repeat. New places reach two
        // pixels past the image, so some dots are cut by its edge.
        if (roll >= 25) {
          x = pick(-2, w + 2);
          y = pick(-2, h + 2);
        }
        // Mostly radius 1, the 2 by 2 dot; the others have up to 6 pixels a side.
        const int r = pick(0, 9) < 8 ? 1 : pick(1, 3);
        // Written before each dot even when nothing changed, as these writes must not alter the
        // picture.
        both.pen(pen, penWidth);
        both.ellipse(x - r, y - r, x + r, y + r);
        what << "dot " << x << "," << y << " r " << r;
      } else if (roll < 63) {
        // The corners come in any order and may lie up to 5 pixels outside, so empty, flipped and
        // clipped areas all occur.
        const int x1 = pick(-5, w + 5);
        const int y1 = pick(-5, h + 5);
        const int x2 = pick(-5, w + 5);
        const int y2 = pick(-5, h + 5);
        both.ellipse(x1, y1, x2, y2);
        what << "ellipse " << x1 << "," << y1 << " " << x2 << "," << y2;
      } else if (roll < 71) {
        const int x1 = pick(-5, w + 5);
        const int y1 = pick(-5, h + 5);
        const int x2 = pick(-5, w + 5);
        const int y2 = pick(-5, h + 5);
        both.rectangle(x1, y1, x2, y2);
        what << "rectangle " << x1 << "," << y1 << " " << x2 << "," << y2;
      } else if (roll < 79) {
        const int x1 = pick(-5, w + 5);
        const int y1 = pick(-5, h + 5);
        // Rolls 71 to 74 move and 75 to 78 draw, so lines start from a move, from the end of an
        // earlier line, or from a position set before the image was replaced.
        if (roll < 75) {
          both.moveTo(x1, y1);
        } else {
          both.lineTo(x1, y1);
        }
        what << (roll < 75 ? "move " : "line ") << x1 << "," << y1;
      } else if (roll < 87) {
        pen = color();
        both.pen(pen, penWidth);
        what << "pen " << hex(pen);
      } else if (roll < 93) {
        const TColor brush = color();
        both.brush(brush);
        what << "brush " << hex(brush);
      } else if (roll < 97) {
        // The 0 tests that both sides draw it as 1.
        penWidth = pick(0, 3);
        both.pen(pen, penWidth);
        what << "pen width " << penWidth;
      } else if (roll < 99) {
        const TColor fill = color();
        // The size stays the same, so the reference needs only a fill.
        both.canvas.setImage(makeImage(w, h, fill));
        both.ref.fill(fill);
        what << "image filled";
      } else {
        // The last dot's place is kept, so a repeat may now fall outside a smaller image.
        const int nw = pick(1, 40);
        const int nh = pick(1, 30);
        both.canvas.setImage(makeImage(nw, nh));
        both.ref.reset(nw, nh, kBackground);
        what << "image replaced " << nw << "x" << nh;
      }
      since += "\n  " + what.str();
      // Checks about one step in 16, and the last step so that no calls go unchecked.
      if (pick(0, 15) == 0 || step == 2999) {
        ASSERT_EQ(both.differences(), "") << "seed " << seed << ", after step " << step
                                          << ", the calls since the last check:" << since;
        since.clear();
      }
    }
  }
}

// ---- Progress -------------------------------------------------------------

// The hook is what a window repaints from while a run is under way: a long
// run of nothing but dots must reach it too, and show what was drawn.
TEST(RasterProgress, DotsAloneReachTheHook) {
  Both both(40, 30);
  both.pen(kPen);
  both.brush(kBrush);
  int hookCalls = 0;
  std::string mismatch;
  // Compares from inside the hook, so calls that are still queued must show as well. Only the
  // first mismatch is kept, since later ones would most likely follow from it.
  both.canvas.setProgressHook([&] {
    ++hookCalls;
    if (const std::string d = both.differences(); !d.empty() && mismatch.empty()) {
      mismatch = "at hook call " + std::to_string(hookCalls) + ": " + d;
    }
  });
  // The column changes every 7 calls and the row every 300, so most dots repeat the one before.
  // The last column is 37 and the last row 27, which keeps the 2 by 2 dots inside the image.
  for (int i = 0; i < 500000; ++i) {
    const int x = (i / 7) % 38;
    const int y = (i / 300) % 28;
    both.ellipse(x, y, x + 2, y + 2);
  }
  // At least two calls, so that a hook which came once and then fell silent would fail.
  EXPECT_GE(hookCalls, 2);
  EXPECT_EQ(mismatch, "");
}

TEST(RasterProgress, ComesEvery64thOutOfLineCall) {
  RasterCanvas canvas(makeImage(8, 8));
  int hookCalls = 0;
  canvas.setProgressHook([&] { ++hookCalls; });
  // These 191 calls reach the hook at the 64th and the 128th. The MoveTo below is the 192nd and
  // brings the third call, which shows that a call painting nothing counts too.
  for (int i = 0; i < 64 * 3 - 1; ++i) {
    canvas.Rectangle(0, 0, 2, 2);
  }
  EXPECT_EQ(hookCalls, 2);
  canvas.MoveTo(1, 1);
  EXPECT_EQ(hookCalls, 3);
  // An empty function removes the hook: 200 more calls, enough for three more rounds, leave the
  // count at 3.
  canvas.setProgressHook({});
  for (int i = 0; i < 200; ++i) {
    canvas.LineTo(i % 8, 3);
  }
  EXPECT_EQ(hookCalls, 3);
}

// A hook that draws: its calls follow the dot that reached it (a full queue
// does). The box covers the whole picture, so a dot painted out of order
// would show on top of it.
TEST(RasterProgress, WhatTheHookDrawsComesAfterTheCallThatReachedIt) {
  Both both(30, 20);
  both.pen(kPen);
  both.brush(kBrush);
  bool hookDrew = false;
  // Draws on the canvas only and leaves a flag; the reference gets the same box in afterEachCall,
  // once the dot's own call has returned.
  both.canvas.setProgressHook([&] {
    both.canvas.Rectangle(0, 0, 30, 20);
    hookDrew = true;
  });
  std::string mismatch;
  // Checked right away: the dots that follow would soon cover the evidence.
  const auto afterEachCall = [&] {
    // Reads and clears the flag in one step, so the reference gets the box once for the dot that
    // reached the hook.
    if (std::exchange(hookDrew, false)) {
      both.ref.rectangle(0, 0, 30, 20);
      if (const std::string d = both.differences(); !d.empty() && mismatch.empty()) {
        mismatch = d;
      }
    }
  };
  int hookCalls = 0;
  for (int i = 0; i < 300000; ++i) {
    const int x = (i / 5) % 28;
    const int y = (i / 40) % 18;
    both.ellipse(x, y, x + 2, y + 2);
    // Must come before afterEachCall(), which clears the flag.
    hookCalls += hookDrew ? 1 : 0;
    afterEachCall();
  }
  EXPECT_GE(hookCalls, 2);
  EXPECT_EQ(mismatch, "");
  // Covers the dots drawn after the last hook call, which no earlier comparison has seen.
  EXPECT_EQ(both.differences(), "");
}

}  // namespace
