// The curve of an accepted box, as drawCurve and drawPoint make it one call
// per sample, against the same samples written out literally: h and 1 / h
// for every sample, and the mapping factors from the client size at each
// call, read after the pen write. The surface is resized now and then in
// the middle of a curve, from the pen write that starts a dot.

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "platform/Surface.h"

namespace {

struct Size {
  int width;
  int height;
};

// The client size while sample l is drawn: the sizes take turns every
// kResizeEvery samples.
constexpr int kResizeEvery = 997;
constexpr std::array<Size, 3> kSizes = {{{680, 441}, {341, 219}, {1023, 77}}};

Size sizeAtSample(int l) {
  return kSizes[static_cast<std::size_t>(l / kResizeEvery) % kSizes.size()];
}

struct Dot {
  int x1, y1, x2, y2;
  bool operator==(const Dot&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Dot& d) {
  return os << "Ellipse " << d.x1 << ' ' << d.y1 << ' ' << d.x2 << ' ' << d.y2;
}

// Records the Ellipse calls; each pen colour write starts the next sample
// and sets the surface to that sample's size.
class ResizingCanvas final : public TCanvas {
 public:
  void Rectangle(int, int, int, int) override { ++others; }
  void Ellipse(int x1, int y1, int x2, int y2) override { dots.push_back({x1, y1, x2, y2}); }
  void MoveTo(int, int) override { ++others; }
  void LineTo(int, int) override { ++others; }

  OffscreenSurface* surface = nullptr;
  std::vector<Dot> dots;
  int penWrites = 0;
  int others = 0;

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t) override {
    if (property == CanvasProperty::PenColor) {
      const Size s = sizeAtSample(penWrites++);
      surface->resize(s.width, s.height);
    } else {
      ++others;
    }
  }
};

// drawCurve and drawPoint on the frame [-1, 8] x [-2, 4], spelled out.
std::vector<Dot> literalCurve(double c1, double c2) {
  const Interval xRange(-1, 8);
  const Interval yRange(-2, 4);
  std::vector<Dot> dots;
  for (int l = 0; l <= 10000; ++l) {
    const double t = l * 0.001;
    const double h = std::sqrt(6.283 * c2);
    const double y = std::exp(((t - c1) * (-0.5)) * (t - c1) / c2) * (1 / h);
    const Size size = sizeAtSample(l);
    const double w = size.width;
    const float sx = static_cast<float>(w / xRange.width());
    const float ox = static_cast<float>(-static_cast<double>(sx) * xRange.inf());
    const double hh = size.height;
    const float sy = static_cast<float>(hh / -yRange.width());
    const float oy = static_cast<float>(-static_cast<double>(sy) * yRange.sup());
    const double p = static_cast<double>(sx) * t + ox;
    const double q = static_cast<double>(sy) * y + oy;
    dots.push_back({static_cast<int>(p - 1), static_cast<int>(q - 1), static_cast<int>(p + 1),
                    static_cast<int>(q + 1)});
  }
  return dots;
}

std::string firstDifference(const std::vector<Dot>& drawn, const std::vector<Dot>& literal) {
  if (drawn.size() != literal.size()) {
    return std::to_string(drawn.size()) + " dots drawn, " + std::to_string(literal.size()) +
           " samples";
  }
  for (std::size_t l = 0; l < drawn.size(); ++l) {
    if (!(drawn[l] == literal[l])) {
      std::ostringstream out;
      out << "sample " << l << ": drawn " << drawn[l] << ", literal " << literal[l];
      return out.str();
    }
  }
  return "";
}

// Accepted boxes of a few pavings, from the first to the last accepted.
std::vector<est::TestedBox> acceptedBoxes(int q) {
  est::loadState(PlotFrame(), q, 0);
  est::gTested.clear();
  (void)sivia(est::prior(), est::recordingTest);
  std::vector<est::TestedBox> accepted;
  for (const est::TestedBox& t : est::gTested) {
    if (t.verdict == TriTrue) {
      accepted.push_back(t);
    }
  }
  return accepted;
}

TEST(CurveCalls, EveryDotFollowsTheLiteralSampleAtTheCurrentSize) {
  for (const int q : {1, 2, 4, 5}) {
    const std::vector<est::TestedBox> accepted = acceptedBoxes(q);
    ASSERT_FALSE(accepted.empty()) << "q = " << q;
    for (const std::size_t i : {std::size_t{0}, accepted.size() / 2, accepted.size() - 1}) {
      ResizingCanvas canvas;
      OffscreenSurface surface(canvas, 680, 441);
      canvas.surface = &surface;
      const est::TestedBox& t = accepted[i];
      SCOPED_TRACE(::testing::Message() << "q = " << q << ", box " << t);
      const box x = est::makeBox(t.inf1, t.sup1, t.inf2, t.sup2);
      est::loadState(PlotFrame(surface, -1, 8, -2, 4), q, ModeData);
      ASSERT_EQ(testBox(x), TriTrue);
      EXPECT_EQ(canvas.others, 0) << "only pen colours and ellipses expected";
      EXPECT_EQ(firstDifference(canvas.dots, literalCurve(x.item(1).mid(), x.item(2).mid())), "");
    }
  }
  gMode = 0;
}

}  // namespace
