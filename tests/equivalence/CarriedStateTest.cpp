// The data view on the raster canvas, which keeps its pen, brush and
// position from call to call, against the same view with every call painted
// by a fresh canvas, which carries nothing over. A tee also counts the dots
// that repeat the one before, so that the run is known to hold the repeats
// where carried state could show.

#include <QImage>
#include <QString>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Canvas.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "platform/TeeCanvas.h"
#include "support/Images.h"
#include "support/PerCallCanvas.h"

namespace {

// Counts the Ellipse calls that repeat the one before with the same pen and
// brush.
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

class RasterCanvasPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(RasterCanvasPicture, DataViewEqualsEveryCallPainted) {
  const PictureCase& c = GetParam();
  box prior(2, true);
  setPrior(prior);

  // Both start from the same face colour, as in the window, so that no
  // pixel is left to chance.
  QImage face(c.width, c.height, QImage::Format_RGB32);
  face.fill(toQRgb(clBtnFace));

  // The raster canvas also feeds the counter of repeated dots.
  RasterCanvas rasterCanvas(face.copy());
  RepeatCounter counter;
  TeeCanvas tee(rasterCanvas, counter);
  OffscreenSurface rasterSurface(tee, c.width, c.height);
  runView(rasterSurface, requestFor(View::Data, c.q, boundsOf(prior)));

  PerCallCanvas referenceCanvas(face.copy());
  OffscreenSurface referenceSurface(referenceCanvas, c.width, c.height);
  runView(referenceSurface, requestFor(View::Data, c.q, boundsOf(prior)));

  const QImage raster = rasterCanvas.image();
  EXPECT_EQ(pixelDifference(raster, referenceCanvas.image()), "");
  // The comparison proves something only if there were repeats and curves
  // to see.
  EXPECT_GT(counter.repeats, counter.ellipses / 2) << "of " << counter.ellipses << " dots";
  EXPECT_GT(pixelsOf(raster, clGray), 0) << "no curve pixel";
}

const PictureCase kPictureCases[] = {
    {"OneOutlierReduced", 1, 340, 220},
    {"FourOutliersReduced", 4, 340, 220},
    {"OneOutlierWindowSize", 1, 680, 441},
};

INSTANTIATE_TEST_SUITE_P(DataView, RasterCanvasPicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
