// The data view on the raster canvas, whose curves go through the overlay
// engine, against the same view painted one call per sample, at several
// thread counts: byte for byte, for every q that draws curves and sizes
// from one pixel up.

#include <QImage>
#include <QString>
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "model/Problem.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "support/Images.h"
#include "support/PerCallCanvas.h"

namespace {

// Draws each scene first on a PerCallRaster, whose image becomes the reference, then on a new
// RasterCanvas for each thread count, and expects pixelDifference to return an empty string. Both
// pictures start from the same plain background. The parametrised suite takes q and size from
// pictureCases, while the last test builds a problem of its own. Counting gray pixels in the
// reference keeps two blank pictures from passing as equal.
QImage faceImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  return image;
}

// Counts exact matches of the whole 32-bit value, alpha included. Reading a scan line as QRgb
// needs a 32-bit format, which faceImage provides.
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

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of PictureCase.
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
  runView(referenceSurface, requestFor(View::Data, c.q, boundsOf(prior)));
  const QImage expected = reference.image();
  // The 1 x 1 picture has a single pixel that need not be gray, so there only the comparison
  // counts.
  if (c.width > 1) {
    ASSERT_GT(curvePixels(expected), 0) << "no curve to compare";
  }

  std::vector<int> counts = {1, 2, 3, 4};
  // hardware_concurrency may return 0 when the number is unknown; max turns that into 1, which is
  // already in the list. With 8 hardware threads the list becomes 1, 2, 3, 4, 8.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (std::find(counts.begin(), counts.end(), all) == counts.end()) {
    counts.push_back(all);
  }
  for (const int threads : counts) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    // A new canvas for each count, so that pixels left by an earlier run cannot hide missing ones.
    RasterCanvas canvas(faceImage(c.width, c.height));
    OffscreenSurface surface(canvas, c.width, c.height);
    RunRequest request = requestFor(View::Data, c.q, boundsOf(prior));
    request.threads = threads;
    runView(surface, request);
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
  // One large picture, for a single q, brings the 3 x 5 combinations above to 16 cases.
  cases.push_back({2, 4000, 3000});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DataView, OverlayPicture, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) {
                           // Gives names such as q2_680x441: gtest wants them unique and made of
                           // letters, digits and underscores.
                           return "q" + std::to_string(info.param.q) + "_" +
                                  std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// A problem's curves, undefined over part of the sampled times (log of a
// negative number), through the engine on the threads against one call per
// sample: the samples that are not finite are left out alike.
TEST(OverlayPictureTest, ProblemCurvesWithUndefinedSamplesPaintTheCallsOneByOnePicture) {
  std::vector<Measurement> measurements(3);
  ASSERT_TRUE(makeMeasurement("1", "-2", "1", measurements[0]));
  ASSERT_TRUE(makeMeasurement("4", "0", "3", measurements[1]));
  ASSERT_TRUE(makeMeasurement("6", "0.5", "4", measurements[2]));
  // For t below 2 the logarithm is NaN, and at t = 2 it is minus infinity.
  Result<Program> model = parseModel("p1 * log(t - 2) + p2");
  ASSERT_TRUE(model.ok());
  // The model is moved from here, so it must not be read afterwards.
  Result<Problem> problem = makeProblem(std::move(model).value(), measurements, {0, 3, -1, 1});
  ASSERT_TRUE(problem.ok());
  RunRequest request = requestFor(View::Data, 1, {0, 3, -1, 1});
  request.rule = Rule::AtMost;
  request.rounding = Rounding::Outward;
  request.resolution = 0.05;
  request.problem = std::make_shared<const Problem>(std::move(problem).value());

  PerCallRaster reference(faceImage(680, 441));
  OffscreenSurface referenceSurface(reference, 680, 441);
  runView(referenceSurface, request);
  const QImage expected = reference.image();
  ASSERT_GT(curvePixels(expected), 0) << "no curve to compare";
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    RasterCanvas canvas(faceImage(680, 441));
    OffscreenSurface surface(canvas, 680, 441);
    // Only the thread count changes between runs; the problem is shared and const.
    request.threads = threads;
    runView(surface, request);
    EXPECT_EQ(pixelDifference(canvas.image(), expected), "");
  }
}

}  // namespace
