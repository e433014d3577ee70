// The vector canvases paint what the raster canvas paints: an SVG rendered at
// 1:1 without antialiasing, and a PDF page rasterised at one pixel per point,
// equal the raster picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <ostream>
#include <string>

#include "estimator/Scenarios.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "support/Pictures.h"
#include "vector/PainterCanvas.h"
#include "vector/PdfPage.h"
#include "vector/SvgCanvas.h"

namespace {

using pictures::Agreement;
using pictures::compare;
using pictures::kUnpainted;
using pictures::renderSvg;
using pictures::xmlProblem;

using Drawing = std::function<void(TCanvas&)>;

// Gives the reference picture. The image starts in clBtnFace, the same background that the vector
// canvases are given, so pixels that draw leaves alone agree too.
QImage rasterPicture(QSize size, const Drawing& draw) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  RasterCanvas canvas(image);
  draw(canvas);
  return canvas.image();
}

// The bytes are complete only after finish(), which writes the kept-back dots, the open path and
// the closing tag. EXPECT is used because ASSERT cannot return from a function with a result.
QByteArray svgPicture(QSize size, const Drawing& draw) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  SvgCanvas canvas(buffer, size.width(), size.height(), clBtnFace);
  draw(canvas);
  EXPECT_TRUE(canvas.finish());
  return bytes;
}

// ---- Single calls and small sequences, where the pixel rules matter -------

struct CallCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  Drawing draw;
};

void setColours(TCanvas& c, TColor pen, TColor brush, int width = 1) {
  c.Pen.setColor(pen);
  c.Brush.setColor(brush);
  c.Pen.setWidth(width);
}

// The first entry is also the drawing of the Pdf test at the end.
const CallCase kCallCases[] = {
    {"RectangleWithOutline",
     [](TCanvas& c) {
       setColours(c, clBlack, clGray);
       c.Rectangle(3, 4, 20, 17);
     }},
    {"RectangleCornersReversed",
     [](TCanvas& c) {
       setColours(c, clPurple, clRed);
       // Corners are sorted before painting, so this covers the same area as Rectangle(3, 4, 20,
       // 17).
       c.Rectangle(20, 17, 3, 4);
     }},
    {"RectangleThickPenThinner",
     [](TCanvas& c) {
       setColours(c, clOlive, clBlue, 4);
       // Both rectangles measure 7 pixels one way, less than two pens of 4. The inside would run
       // from 6 to 5, so no brush shows.
       c.Rectangle(2, 2, 30, 9);
       c.Rectangle(2, 12, 9, 38);
     }},
    {"RectangleEmptyAndPastEdges",
     [](TCanvas& c) {
       setColours(c, clBlack, clSilver);
       // Zero width: nothing is painted, not even an outline.
       c.Rectangle(5, 5, 5, 30);
       // Of the outline only the right side, column 11, falls inside the 40 x 40 picture.
       c.Rectangle(-10, -7, 12, 50);
       // The extreme corners overflow int as soon as a width is taken or a pen added. What remains
       // visible is columns 30 to 39 of rows 0 to 29. The minimum is spelled as a difference
       // because 2147483648 does not fit an int literal.
       c.Rectangle(30, 30, 2147483647, -2147483647 - 1);
     }},
    {"EllipsesOfEverySmallSize",
     [](TCanvas& c) {
       setColours(c, clGray, clBlack);
       int x = 0;
       for (int w = 1; w <= 7; ++w) {
         for (int h = 1; h <= 7; ++h) {
           // Steps of 5 wrap after 36 columns into rows 6 apart: x = 40 lands at column 4, row 6.
           // The larger ellipses overlap their neighbours, so the order of painting shows as well.
           c.Ellipse(x % 36, 6 * (x / 36), x % 36 + w, 6 * (x / 36) + h);
           x += 5;
         }
       }
     }},
    {"LargeEllipseThickPenClipped",
     [](TCanvas& c) {
       setColours(c, clBlack, clRed, 3);
       // 55 x 55 and partly outside on the left and at the bottom, so the scratch image holds just
       // the visible part.
       c.Ellipse(-20, 5, 35, 60);
       setColours(c, clBlue, clSilver, 1);
       // 24 x 17 is just above the 16 pixel limit for cached shapes.
       c.Ellipse(4, 2, 28, 19);
     }},
    {"DotsOverlappingAcrossAPenChange",
     [](TCanvas& c) {
       setColours(c, clGray, clBlack);
       for (int i = 0; i < 30; ++i) {
         c.Ellipse(i, i / 2, i + 3, i / 2 + 3);
         // An immediate repeat, which the vector canvas drops without a change to the picture.
         c.Ellipse(i, i / 2, i + 3, i / 2 + 3);
         c.Ellipse(20 - i / 2, i, 22 - i / 2, i + 2);
       }
       // The dots kept back must be painted in the old pen before the red ones cover them.
       c.Pen.setColor(clRed);
       for (int i = 0; i < 30; ++i) {
         c.Ellipse(i, 10, i + 2, 12);
       }
       // The rectangle must cover the earlier dots, and the dot after it must lie on top.
       c.Rectangle(0, 30, 10, 34);
       c.Ellipse(1, 31, 4, 34);
     }},
    {"LinesEveryDirectionAndWidth",
     [](TCanvas& c) {
       setColours(c, clBlack, clWhite);
       // Horizontal, vertical and diagonal ends around (20, 20), and two with other slopes.
       const int ends[][2] = {{39, 20}, {39, 39}, {20, 39}, {0, 39},  {0, 20},
                              {0, 0},   {20, 0},  {39, 0},  {33, 27}, {7, 31}};
       for (int width = 1; width <= 3; width += 2) {
         c.Pen.setWidth(width);
         for (const auto& end : ends) {
           c.MoveTo(20, 20);
           c.LineTo(end[0], end[1]);
         }
       }
       // Both ends lie far outside, so the line is clipped at both sides. The repeated LineTo has
       // no length, and VectorCanvas paints nothing for it.
       c.MoveTo(-100000, 5);
       c.LineTo(100000, 7);
       c.LineTo(100000, 7);
     }},
};

// GoogleTest finds this by argument-dependent lookup and shows the name in messages instead of the
// bytes of the struct.
void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.name;
}

class CallCases : public testing::TestWithParam<CallCase> {};

TEST_P(CallCases, SvgAndPdfPaintTheRasterPixels) {
  const QSize size(40, 40);
  const QImage expected = rasterPicture(size, GetParam().draw);

  const QByteArray svg = svgPicture(size, GetParam().draw);
  // Stops here on malformed markup, since comparing its rendering would only hide the cause.
  ASSERT_EQ(xmlProblem(svg), "");
  const Agreement svgAgreement = compare(expected, renderSvg(svg, size));
  EXPECT_EQ(svgAgreement.equal, svgAgreement.total) << svgAgreement.firstDifference << "\n"
                                                    << svg.toStdString();

  // The painter canvas on an image: the same areas a PDF page receives.
  QImage painted(size, QImage::Format_RGB32);
  // A pixel that no fill reaches keeps this colour, so the background fill of the canvas is tested
  // too.
  painted.fill(kUnpainted);
  {
    // The inner scope ends the painter before the image is compared. finish() has to come first,
    // as it still paints the kept-back dots.
    QPainter painter(&painted);
    PainterCanvas canvas(painter, size.width(), size.height(), clBtnFace);
    GetParam().draw(canvas);
    canvas.finish();
  }
  const Agreement paintedAgreement = compare(expected, painted);
  EXPECT_EQ(paintedAgreement.equal, paintedAgreement.total) << paintedAgreement.firstDifference;
}

INSTANTIATE_TEST_SUITE_P(Calls, CallCases, testing::ValuesIn(kCallCases),
                         [](const testing::TestParamInfo<CallCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Whole views -----------------------------------------------------------

struct ViewCase {
  const char* name;
  View view;
  int q;
  // Exclusive: the SVG must be smaller than this.
  qint64 svgLimit;  // bytes
};

const ViewCase kViewCases[] = {
    {"Parameters2", View::Parameters, 2, 5'000'000},
    {"Parameters4", View::Parameters, 4, 5'000'000},
    {"Data2", View::Data, 2, 20'000'000},
    {"Data4", View::Data, 4, 20'000'000},
};

void PrintTo(const ViewCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr QSize kWindow(680, 441);

// The case is captured by value, so the returned function does not depend on its argument's
// lifetime. Each call builds a new surface, so no surface state passes from one canvas to the
// next.
Drawing viewDrawing(const ViewCase& c) {
  return [c](TCanvas& canvas) {
    OffscreenSurface surface(canvas, kWindow.width(), kWindow.height());
    runView(surface, requestFor(c.view, c.q));
  };
}

class ViewCases : public testing::TestWithParam<ViewCase> {};

TEST_P(ViewCases, SvgRendersAsThePngWithinItsSizeGoal) {
  const ViewCase& c = GetParam();
  // The view runs once for each canvas, so equality also needs it to draw the same on each run.
  const QImage expected = rasterPicture(kWindow, viewDrawing(c));
  const QByteArray svg = svgPicture(kWindow, viewDrawing(c));
  ASSERT_EQ(xmlProblem(svg), "");
  const Agreement agreement = compare(expected, renderSvg(svg, kWindow));
  // Properties go into the test report and do not affect the result.
  RecordProperty("svg_bytes", std::to_string(svg.size()));
  RecordProperty("equal_pixels", std::to_string(agreement.equal));
  EXPECT_EQ(agreement.equal, agreement.total) << agreement.firstDifference;
  EXPECT_LT(svg.size(), c.svgLimit);
}

TEST_P(ViewCases, PdfPageRasterisesAsThePng) {
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  // The tool is optional on the machine: without it the test is skipped rather than failed.
  if (pdftoppm.isEmpty()) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  const ViewCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(writePdf(buffer, kWindow, QStringLiteral("view"), [&](QPainter& painter) {
    PainterCanvas canvas(painter, kWindow.width(), kWindow.height(), clBtnFace);
    viewDrawing(c)(canvas);
    // Must happen inside the callback, because writePdf ends the painter as soon as it returns.
    canvas.finish();
  }));
  QFile file(dir.filePath("view.pdf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  file.close();
  QProcess process;
  // The page is one point per pixel, so 72 dots per inch gives one image pixel per picture pixel.
  // Antialiasing is off for exact colours, and -singlefile leaves the page number out of the name,
  // giving page.png.
  process.start(pdftoppm, {"-r", "72", "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                           file.fileName(), dir.filePath("page")});
  // Waits up to two minutes; a process that could not start fails here as well.
  ASSERT_TRUE(process.waitForFinished(120000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QImage page(dir.filePath("page.png"));
  const Agreement agreement = compare(rasterPicture(kWindow, viewDrawing(c)), page);
  RecordProperty("pdf_bytes", std::to_string(pdf.size()));
  RecordProperty("pdf_equal_pixels", std::to_string(agreement.equal));
  EXPECT_EQ(agreement.equal, agreement.total) << agreement.firstDifference;
}

INSTANTIATE_TEST_SUITE_P(Views, ViewCases, testing::ValuesIn(kViewCases),
                         [](const testing::TestParamInfo<ViewCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Goes through the same canvas and writer as the view test, but keeps the document in memory.
QByteArray pdfOf(QSize size, const Drawing& draw) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(writePdf(buffer, size, QStringLiteral("picture"), [&](QPainter& painter) {
    PainterCanvas canvas(painter, size.width(), size.height(), clBtnFace);
    draw(canvas);
    canvas.finish();
  }));
  return pdf;
}

// Saves from the window and from the renderer are compared byte for byte.
TEST(Pdf, SameDrawingGivesTheSameBytes) {
  const QByteArray first = pdfOf(QSize(40, 30), kCallCases[0].draw);
  const QByteArray second = pdfOf(QSize(40, 30), kCallCases[0].draw);
  // Two empty documents would compare equal and prove nothing.
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(pictures::withoutCreationDate(first), pictures::withoutCreationDate(second));
}

}  // namespace
