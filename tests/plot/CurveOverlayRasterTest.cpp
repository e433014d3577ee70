// The data view on the raster canvas, whose curves go through the overlay
// engine, against the same view painted one call per sample, at several
// thread counts: byte for byte, for every q that draws curves and sizes
// from one pixel up; and against every call painted by a fresh raster
// canvas, which carries nothing from one call to the next.

#include <QImage>
#include <QString>
#include <algorithm>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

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

QImage faceImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  return image;
}

// "" when equal, else how many pixels differ and the first.
std::string pixelDifference(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size() || actual.format() != expected.format()) {
    return "images of different size or format";
  }
  long long count = 0;
  std::string first;
  for (int y = 0; y < actual.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      if (a[x] != e[x] && count++ == 0) {
        first = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + QString::number(a[x], 16).toStdString() + ", one call at a time " +
                QString::number(e[x], 16).toStdString();
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

long long curvePixels(const QImage& image) {
  long long n = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    n += std::count(line, line + image.width(), toQRgb(clGray));
  }
  return n;
}

struct PictureCase {
  int q;
  int width;
  int height;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << "q = " << c.q << ", " << c.width << " x " << c.height;
}

class OverlayPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(OverlayPicture, EveryThreadCountPaintsTheCallsOneByOnePicture) {
  const PictureCase& c = GetParam();
  box prior(2, true);
  setPrior(prior);

  PerCallRaster reference(faceImage(c.width, c.height));
  OffscreenSurface referenceSurface(reference, c.width, c.height);
  runDataView(referenceSurface, prior, c.q);
  const QImage expected = reference.image();
  if (c.width > 1) {
    ASSERT_GT(curvePixels(expected), 0) << "no curve to compare";
  }

  std::vector<int> counts = {1, 2, 3, 4};
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (std::find(counts.begin(), counts.end(), all) == counts.end()) {
    counts.push_back(all);
  }
  for (const int threads : counts) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    RasterCanvas canvas(faceImage(c.width, c.height));
    OffscreenSurface surface(canvas, c.width, c.height);
    RunKnobs knobs;
    knobs.threads = threads;
    runDataView(surface, prior, c.q, knobs);
    EXPECT_EQ(pixelDifference(canvas.image(), expected), "");
  }
}

std::vector<PictureCase> pictureCases() {
  std::vector<PictureCase> cases;
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{64, 48}, std::pair{680, 441}}) {
    for (int q = 1; q <= 5; ++q) {
      cases.push_back({q, width, height});
    }
  }
  cases.push_back({2, 4000, 3000});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DataView, OverlayPicture, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) {
                           return "q" + std::to_string(info.param.q) + "_" +
                                  std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// Counts the Ellipse calls that repeat the one before with the same pen and
// brush: the calls the engine leaves out.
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

class FreshCanvasPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(FreshCanvasPicture, DataViewEqualsEveryCallOnAFreshCanvas) {
  const PictureCase& c = GetParam();
  box prior(2, true);
  setPrior(prior);

  // A tee gives the per-call calls to the counter: the raster canvas
  // behind a tee takes them one by one, so the engine runs alone below.
  PerCallCanvas fresh(faceImage(c.width, c.height));
  RepeatCounter counter;
  TeeCanvas tee(fresh, counter);
  OffscreenSurface referenceSurface(tee, c.width, c.height);
  runDataView(referenceSurface, prior, c.q);

  RasterCanvas canvas(faceImage(c.width, c.height));
  OffscreenSurface surface(canvas, c.width, c.height);
  runDataView(surface, prior, c.q);
  EXPECT_EQ(pixelDifference(canvas.image(), fresh.image()), "");
  // The comparison proves something only if there were repeats to leave out
  // and curves to see.
  EXPECT_GT(counter.repeats, counter.ellipses / 2) << "of " << counter.ellipses << " dots";
  EXPECT_GT(curvePixels(canvas.image()), 0) << "no curve pixel";
}

INSTANTIATE_TEST_SUITE_P(DataView, FreshCanvasPicture,
                         ::testing::Values(PictureCase{1, 340, 220}, PictureCase{4, 340, 220},
                                           PictureCase{1, 680, 441}),
                         [](const auto& info) {
                           return "q" + std::to_string(info.param.q) + "_" +
                                  std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
