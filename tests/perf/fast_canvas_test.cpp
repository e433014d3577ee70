// The data view on the raster canvas against the same view with every call
// painted by a fresh canvas, which carries nothing from one call to the
// next. A tee also counts the dots that repeat the one before: a canvas
// that skipped them would still have to give the same picture.

#include <QImage>
#include <QString>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bench/PerCallCanvas.h"
#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "platform/TeeCanvas.h"

namespace {

// Counts the Ellipse calls that repeat the one before with the same pen and
// brush: the calls the fast canvas may drop.
class RepeatCounter final : public TCanvas {
 public:
  void Rectangle(int, int, int, int) override { previousWasEllipse_ = false; }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    const Dot dot{x1, y1, x2, y2, Pen.color(), Brush.color(), Pen.width()};
    ++ellipses;
    if (previousWasEllipse_ && dot == last_) {
      ++repeats;
    }
    last_ = dot;
    previousWasEllipse_ = true;
  }
  void MoveTo(int, int) override { previousWasEllipse_ = false; }
  void LineTo(int, int) override { previousWasEllipse_ = false; }

  long long ellipses = 0;
  long long repeats = 0;

 private:
  struct Dot {
    int x1, y1, x2, y2;
    TColor pen, brush;
    int penWidth;
    bool operator==(const Dot&) const = default;
  };
  Dot last_{};
  bool previousWasEllipse_ = false;
};

// "" when the images are equal, else how many pixels differ and the first.
std::string pixelDifference(const QImage& fast, const QImage& reference) {
  if (fast.size() != reference.size() || fast.format() != reference.format()) {
    return "images of different size or format";
  }
  long long count = 0;
  std::string first;
  for (int y = 0; y < fast.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(fast.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
    for (int x = 0; x < fast.width(); ++x) {
      if (a[x] != b[x]) {
        if (count++ == 0) {
          first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): fast " +
                  QString::number(a[x], 16).toStdString() + ", every call painted " +
                  QString::number(b[x], 16).toStdString();
        }
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

long long pixelsOf(const QImage& image, TColor color) {
  long long n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      n += line[x] == toQRgb(color) ? 1 : 0;
    }
  }
  return n;
}

struct PictureCase {
  const char* name;
  int q;
  int width;
  int height;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name << ", q = " << c.q << ", " << c.width << " x " << c.height;
}

class FastCanvasPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FastCanvasPicture, DataViewEqualsEveryCallPainted) {
  const PictureCase& c = GetParam();
  box prior(2, true);
  setPrior(prior);

  // Both start from the same face colour, as in the window, so that no
  // pixel is left to chance.
  QImage face(c.width, c.height, QImage::Format_RGB32);
  face.fill(toQRgb(clBtnFace));

  // The fast canvas also feeds a counter of the dots it may drop.
  RasterCanvas fastCanvas(face.copy());
  RepeatCounter counter;
  TeeCanvas tee(fastCanvas, counter);
  OffscreenSurface fastSurface(tee, c.width, c.height);
  runView(fastSurface, requestFor(View::Data, c.q, boundsOf(prior)));

  PerCallCanvas referenceCanvas(face.copy());
  OffscreenSurface referenceSurface(referenceCanvas, c.width, c.height);
  runView(referenceSurface, requestFor(View::Data, c.q, boundsOf(prior)));

  const QImage fast = fastCanvas.image();
  EXPECT_EQ(pixelDifference(fast, referenceCanvas.image()), "");
  // The comparison proves something only if there were repeats to drop and
  // curves to see.
  EXPECT_GT(counter.repeats, counter.ellipses / 2) << "of " << counter.ellipses << " dots";
  EXPECT_GT(pixelsOf(fast, clGray), 0) << "no curve pixel";
}

const PictureCase kPictureCases[] = {
    {"OneOutlierReduced", 1, 340, 220},
    {"FourOutliersReduced", 4, 340, 220},
    {"OneOutlierWindowSize", 1, 680, 441},
};

INSTANTIATE_TEST_SUITE_P(DataView, FastCanvasPicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
