// The pictures of a step history against the run stopped after as many
// tests, pixel for pixel, in whatever order they are asked for.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>

#include "SteppingSupport.h"
#include "estimator/Scenarios.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "stepping/StepHistory.h"
#include "support/Images.h"

namespace {

// The picture that sivia-render --stop-after k writes.
QImage stoppedPicture(RunRequest request, std::uint64_t k) {
  QImage image(request.size.width, request.size.height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  RasterCanvas canvas(image);
  OffscreenSurface surface(canvas, request.size.width, request.size.height);
  request.stopAfter = k;
  runView(surface, request);
  return canvas.image();
}

struct PictureCase {
  const char* name;
  View view;
  int q;
  double resolution;
  std::uint64_t checkpointWork;
  const char* file = nullptr;  // an example problem file; none: the built-in problem
};

void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.name;
}

RunRequest requestOf(const PictureCase& c) {
  if (c.file != nullptr) {
    return stepping_test::exampleRequest(c.file, c.view, c.q, Rounding::Outward, c.resolution);
  }
  RunRequest request = requestFor(c.view, c.q);
  request.resolution = c.resolution;
  return request;
}

class Pictures : public testing::TestWithParam<PictureCase> {};

// Forward through a table of k (the start, the first tests, each side of
// some checkpoints, the end and past it), then back through it, then in a
// shuffled order: each picture is the stopped run's.
TEST_P(Pictures, AreTheRunStoppedAfterAsManyTests) {
  const PictureCase& c = GetParam();
  const RunRequest request = requestOf(c);
  StepHistory history(request, c.checkpointWork);
  const std::uint64_t n = history.tests();
  const std::vector<std::uint64_t> kept = history.checkpoints();
  ASSERT_FALSE(kept.empty());
  ASSERT_EQ(kept.front(), 0u);
  ASSERT_GE(kept.size(), 4u) << "too few checkpoints to test their boundaries";
  std::vector<std::uint64_t> ks = {0, 1, 2, n - 1, n, n + 1};
  for (const std::size_t i : {std::size_t{1}, kept.size() / 2, kept.size() - 1}) {
    for (const std::uint64_t k : {kept[i] - 1, kept[i], kept[i] + 1}) {
      ks.push_back(k);
    }
  }
  std::sort(ks.begin(), ks.end());
  ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
  std::vector<QImage> expected;
  for (const std::uint64_t k : ks) {
    expected.push_back(stoppedPicture(request, k));
  }
  const QImage whole = stoppedPicture(request, n);
  const auto check = [&](std::size_t i, const char* order) {
    SCOPED_TRACE(std::string(order) + ", k = " + std::to_string(ks[i]) + " of " +
                 std::to_string(n));
    EXPECT_EQ(pixelDifference(history.picture(ks[i]), expected[i]), "");
  };
  for (std::size_t i = 0; i < ks.size(); ++i) {
    check(i, "forward");
  }
  for (std::size_t i = ks.size(); i-- > 0;) {
    check(i, "back");
  }
  std::vector<std::size_t> order(ks.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::shuffle(order.begin(), order.end(), std::mt19937(23));
  for (const std::size_t i : order) {
    check(i, "shuffled");
  }
  EXPECT_EQ(pixelDifference(history.picture(std::numeric_limits<std::uint64_t>::max()), whole), "");
}

// One step forward then one back, from the start, a checkpoint and the
// middle of the run: the same picture again, and a picture already handed
// out is not drawn over.
TEST_P(Pictures, ForwardThenBackIsTheSamePicture) {
  const PictureCase& c = GetParam();
  StepHistory history(requestOf(c), c.checkpointWork);
  const std::uint64_t n = history.tests();
  const std::vector<std::uint64_t> kept = history.checkpoints();
  for (const std::uint64_t k : {std::uint64_t{0}, kept.back(), kept.back() - 1, n / 2, n - 1}) {
    SCOPED_TRACE("k = " + std::to_string(k));
    const QImage before = history.picture(k);
    const QImage kept = before.copy();
    const QImage forward = history.picture(k + 1);
    EXPECT_EQ(pixelDifference(before, kept), "") << "drawn over";
    const QImage back = history.picture(k);
    EXPECT_EQ(pixelDifference(back, kept), "");
    static_cast<void>(forward);
  }
}

const PictureCase kPictureCases[] = {
    {"ParametersQ2", View::Parameters, 2, kResolution, 1000},
    {"ParametersQ4", View::Parameters, 4, 0.02, 300},
    {"ParametersQ4Default", View::Parameters, 4, kResolution, StepHistory::kCheckpointWork},
    {"DataQ2", View::Data, 2, 0.02, 3000},
    {"DataQ4", View::Data, 4, 0.05, 2000},
    {"ExponentialParameters", View::Parameters, 2, 0.01, 200, "exponential.json"},
    {"ExponentialData", View::Data, 2, 0.02, 200, "exponential.json"},
};

INSTANTIATE_TEST_SUITE_P(Runs, Pictures, testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A step history of the window's q = 4 run, either view, within 64 MiB.
TEST(StepHistoryMemory, Q4WithinSixtyFourMebibytes) {
  for (const View view : {View::Parameters, View::Data}) {
    SCOPED_TRACE(viewKeyword(view));
    const StepHistory history(requestFor(view, 4));
    EXPECT_LE(history.bytes(), std::size_t{64} << 20);
    EXPECT_GT(history.checkpoints().size(), 1u);
  }
}

}  // namespace
