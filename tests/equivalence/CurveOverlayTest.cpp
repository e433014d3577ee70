// The curve overlay engine against one call per sample, on a canvas whose
// pixels tell every call apart: each pixel of a call's area gets a value
// made of the call's corners, the pixel's place in the area and the pen and
// brush in force. Any call painted out of order, with the wrong pen or
// brush, clipped wrongly or missed shows as a differing pixel. No Qt: the
// threads run under ThreadSanitizer. The same engine on the raster canvas
// is in OverlayPictureTest.cpp, the per-call path against the literal
// samples in CurveCallsTest.cpp: one suite.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/BuiltInTest.h"
#include "platform/Surface.h"
#include "plot/CurveOverlay.h"

namespace {

// Pixels set by the last call whose area covers them.
class StampPicture {
 public:
  StampPicture(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] const std::vector<std::uint32_t>& pixels() const { return pixels_; }

  void stamp(const PixelArea& a, const PixelClip& clip, TColor pen, TColor brush) {
    const int l = std::max({std::min(a.x1, a.x2), clip.left, 0});
    const int r = std::min({std::max(a.x1, a.x2), clip.right, width_});
    const int t = std::max({std::min(a.y1, a.y2), clip.top, 0});
    const int b = std::min({std::max(a.y1, a.y2), clip.bottom, height_});
    for (int y = t; y < b; ++y) {
      for (int x = l; x < r; ++x) {
        pixels_[static_cast<std::size_t>(y) * width_ + x] = valueOf(a, x, y, pen, brush);
      }
    }
  }

 private:
  static std::uint32_t valueOf(const PixelArea& a, int x, int y, TColor pen, TColor brush) {
    std::uint32_t h = 2166136261u;
    for (const std::int64_t v :
         {std::int64_t{a.x1}, std::int64_t{a.y1}, std::int64_t{a.x2}, std::int64_t{a.y2},
          std::int64_t{x} - std::min(a.x1, a.x2), std::int64_t{y} - std::min(a.y1, a.y2),
          std::int64_t{pen}, std::int64_t{brush}}) {
      h = (h ^ static_cast<std::uint32_t>(v)) * 16777619u;
    }
    return h | 1u;  // never the untouched 0
  }

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};

// Takes its calls one by one.
class PerCallStamps : public TCanvas {
 public:
  PerCallStamps(int width, int height) : picture(width, height) {}

  void Rectangle(int x1, int y1, int x2, int y2) override { stamp({x1, y1, x2, y2}); }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    ++ellipses;
    stamp({x1, y1, x2, y2});
  }
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}

  StampPicture picture;
  long long ellipses = 0;

 private:
  void stamp(const PixelArea& a) {
    picture.stamp(a, {0, 0, picture.width(), picture.height()}, Pen.color(), Brush.color());
  }
};

// Also takes batches, and checks that the engine keeps to their rules:
// clips painted at the same time are disjoint, and painting happens only
// between begin and end.
class BatchStamps final : public PerCallStamps {
 public:
  using PerCallStamps::PerCallStamps;

  [[nodiscard]] bool paintsBatches() const override { return true; }
  [[nodiscard]] int batchWidth() const override { return picture.width(); }
  [[nodiscard]] int batchHeight() const override { return picture.height(); }
  void beginBatch() override {
    EXPECT_FALSE(open_) << "batch begun twice";
    pen_ = Pen.color();
    brush_ = Brush.color();
    open_ = true;
  }
  void paintEllipses(std::span<const PixelArea> calls, const PixelClip& clip) override {
    if (!open_) {
      outOfBatch_ = true;
      return;
    }
    std::list<PixelClip>::iterator mine;
    {
      const std::lock_guard lock(mutex_);
      for (const PixelClip& c : painting_) {
        if (c.left < clip.right && clip.left < c.right && c.top < clip.bottom &&
            clip.top < c.bottom) {
          overlapping_ = true;
        }
      }
      mine = painting_.insert(painting_.end(), clip);
      threads_.insert(std::this_thread::get_id());
    }
    for (const PixelArea& call : calls) {
      picture.stamp(call, clip, pen_, brush_);
    }
    batchedCalls += static_cast<long long>(calls.size());
    const std::lock_guard lock(mutex_);
    painting_.erase(mine);
  }
  void endBatch() override {
    EXPECT_TRUE(open_) << "batch ended before it began";
    open_ = false;
    ++batches;
    if (afterBatch) {
      afterBatch(*this);
    }
  }

  // Runs at the end of each batch, as a progress hook does.
  std::function<void(TCanvas&)> afterBatch;

  // Overlapping clips were painted at the same time, or a call came outside
  // a batch.
  [[nodiscard]] bool brokeTheRules() const { return overlapping_ || outOfBatch_; }
  [[nodiscard]] std::size_t threadsSeen() const { return threads_.size(); }

  std::atomic<long long> batchedCalls = 0;
  long long batches = 0;

 private:
  TColor pen_ = 0;
  TColor brush_ = 0;
  std::atomic<bool> open_ = false;
  std::atomic<bool> outOfBatch_ = false;
  bool overlapping_ = false;
  std::mutex mutex_;
  std::list<PixelClip> painting_;  // the clips being painted now
  std::set<std::thread::id> threads_;
};

// "" when equal, else how many pixels differ and the first.
std::string difference(const StampPicture& actual, const StampPicture& expected) {
  std::size_t count = 0;
  std::string first;
  for (std::size_t i = 0; i < actual.pixels().size(); ++i) {
    if (actual.pixels()[i] != expected.pixels()[i] && count++ == 0) {
      first = "first at (" + std::to_string(i % actual.width()) + ", " +
              std::to_string(i / actual.width()) + ")";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

std::size_t painted(const StampPicture& picture) {
  return static_cast<std::size_t>(std::count_if(picture.pixels().begin(), picture.pixels().end(),
                                                [](std::uint32_t p) { return p != 0; }));
}

std::vector<int> threadCounts() {
  std::vector<int> counts = {1, 2, 3, 4};
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (std::find(counts.begin(), counts.end(), all) == counts.end()) {
    counts.push_back(all);
  }
  return counts;
}

// ---- curves handed in directly -------------------------------------------

// The engine for the canvas behind surface, mapped as a frame over the
// world rectangle maps at the surface's size.
std::optional<CurveOverlay> openOn(OffscreenSurface& surface, double x1, double x2, double y1,
                                   double y2, int threads, const ThreadStarter& start = {}) {
  return CurveOverlay::open(surface.Canvas(), PlotFrame(surface, x1, x2, y1, y2).placement(),
                            kBuiltInCurves, clGray, threads, start);
}

struct Midpoint {
  double c1;
  double c2;
};

// Narrow and wide curves, one twice in a row, one centred off the frame.
const std::vector<Midpoint> kCurves = {{1.5, 0.3},  {4.0, 0.02}, {4.0, 0.02}, {7.95, 0.015},
                                       {-1.0, 2.0}, {3.0, 0.5},  {12.0, 1.0}, {0.2, 0.011}};

void drawPerCall(const PlotFrame& frame, const std::vector<Midpoint>& curves) {
  std::vector<double> y(kCurveSamples);
  for (const Midpoint& m : curves) {
    kBuiltInCurves.values(m.c1, m.c2, 0, kCurveSamples, y.data());
    for (int l = 0; l < kCurveSamples; ++l) {
      frame.drawPoint(kBuiltInCurves.time(l), y[static_cast<std::size_t>(l)], clGray, 1);
    }
  }
}

struct FrameCase {
  const char* name;
  int width;
  int height;
  double x1, x2, y1, y2;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name << " " << c.width << " x " << c.height;
}

const FrameCase kFrames[] = {
    {"DataFrame", 680, 441, -1, 8, -2, 4},
    {"OnePixel", 1, 1, -1, 8, -2, 4},
    // Several columns per sample: every dot is new.
    {"StretchedTime", 300, 200, 2, 2.05, 0, 4},
    // Fewer columns than bands.
    {"ThreeColumns", 3, 90, -1, 8, -2, 4},
    // The curves' times all lie left or right of the picture.
    {"TimesLeftOfThePicture", 120, 80, 11, 20, -2, 4},
    {"TimesRightOfThePicture", 120, 80, -20, -11, -2, 4},
    // Rows beyond the int range: the truncation saturates.
    {"TinyValueRange", 64, 48, -1, 8, 1e-12, 2e-12},
    // Rows inside the int range on the curves' tails, beyond it near their
    // peaks: blocks of both kinds, and blocks that mix them.
    {"RowsPastTheIntRangeNearThePeaks", 64, 48, -1, 8, 0, 1e-9},
};

class OverlayFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OverlayFrames, CurvesHandedInEqualOneCallPerSample) {
  const FrameCase& c = GetParam();
  PerCallStamps reference(c.width, c.height);
  OffscreenSurface referenceSurface(reference, c.width, c.height);
  reference.Brush.setColor(0x123456);
  drawPerCall(PlotFrame(referenceSurface, c.x1, c.x2, c.y1, c.y2), kCurves);

  for (const int threads : threadCounts()) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    BatchStamps canvas(c.width, c.height);
    OffscreenSurface surface(canvas, c.width, c.height);
    canvas.Brush.setColor(0x123456);
    std::optional<CurveOverlay> overlay = openOn(surface, c.x1, c.x2, c.y1, c.y2, threads);
    ASSERT_TRUE(overlay.has_value());
    for (const Midpoint& m : kCurves) {
      overlay->add(m.c1, m.c2);
    }
    overlay->finish();
    EXPECT_EQ(difference(canvas.picture, reference.picture), "");
    EXPECT_EQ(canvas.ellipses, 0) << "calls one by one instead of batches";
    EXPECT_FALSE(canvas.brokeTheRules());
    EXPECT_EQ(canvas.Pen.color(), clGray) << "the pen as the per-call writes leave it";
  }
}

INSTANTIATE_TEST_SUITE_P(CurveOverlay, OverlayFrames, ::testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// A progress hook that draws between two batches leaves its own pen colour;
// one call per sample writes the curve colour before every dot, so each
// batch must begin with it again. Sleeping past the batch time after the
// first round makes the second round end the first batch.
TEST(CurveOverlay, EveryBatchBeginsWithTheCurveColour) {
  constexpr int kRounds = 3;
  constexpr std::size_t kCurvesPerRound = 8;  // the engine's round on one thread
  std::vector<Midpoint> curves;
  for (std::size_t i = 0; i < kRounds * kCurvesPerRound; ++i) {
    curves.push_back(kCurves[i % kCurves.size()]);
  }
  PerCallStamps reference(97, 61);
  OffscreenSurface referenceSurface(reference, 97, 61);
  drawPerCall(PlotFrame(referenceSurface, -1, 8, -2, 4), curves);

  BatchStamps canvas(97, 61);
  OffscreenSurface surface(canvas, 97, 61);
  canvas.afterBatch = [](TCanvas& c) { c.Pen.setColor(clRed); };
  std::optional<CurveOverlay> overlay = openOn(surface, -1, 8, -2, 4, 1);
  ASSERT_TRUE(overlay.has_value());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    overlay->add(curves[i].c1, curves[i].c2);
    if (i + 1 == kCurvesPerRound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  overlay->finish();
  ASSERT_GE(canvas.batches, 2) << "the fixture needs a batch after the hook";
  EXPECT_EQ(difference(canvas.picture, reference.picture), "");
}

TEST(CurveOverlay, CanvasesThatTakeCallsOneByOneGetNoEngine) {
  PerCallStamps canvas(10, 10);
  OffscreenSurface surface(canvas, 10, 10);
  EXPECT_FALSE(openOn(surface, -1, 8, -2, 4, 4).has_value());
}

TEST(CurveOverlay, NothingHandedInWritesNothing) {
  BatchStamps canvas(40, 30);
  OffscreenSurface surface(canvas, 40, 30);
  canvas.Pen.setColor(clBlack);
  std::optional<CurveOverlay> overlay = openOn(surface, -1, 8, -2, 4, 3);
  ASSERT_TRUE(overlay.has_value());
  overlay->finish();
  EXPECT_EQ(painted(canvas.picture), 0u);
  EXPECT_EQ(canvas.Pen.color(), clBlack);
  EXPECT_EQ(canvas.batches, 0);
}

// Dropped before finish: the threads stop, nothing is left running.
TEST(CurveOverlay, DroppedUnfinishedStopsItsThreads) {
  BatchStamps canvas(64, 48);
  OffscreenSurface surface(canvas, 64, 48);
  {
    std::optional<CurveOverlay> overlay = openOn(surface, -1, 8, -2, 4, 4);
    ASSERT_TRUE(overlay.has_value());
    for (int i = 0; i < 300; ++i) {
      overlay->add(kCurves[i % kCurves.size()].c1, kCurves[i % kCurves.size()].c2);
    }
  }
  EXPECT_FALSE(canvas.brokeTheRules());
}

// The system gives fewer threads than asked for (a process or memory
// limit): those that started, down to the calling thread alone, paint the
// same picture, and the engine says how many draw and why not more.
TEST(CurveOverlay, ThreadsThatCannotStartLeaveTheSamePicture) {
  constexpr int kWidth = 120;
  constexpr int kHeight = 80;
  PerCallStamps reference(kWidth, kHeight);
  OffscreenSurface referenceSurface(reference, kWidth, kHeight);
  drawPerCall(PlotFrame(referenceSurface, -1, 8, -2, 4), kCurves);

  for (const int startable : {0, 1, 3}) {
    SCOPED_TRACE(::testing::Message() << startable << " threads start");
    int started = 0;
    const ThreadStarter start = [&](std::function<void()> work) {
      if (started == startable) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      ++started;
      return std::jthread(std::move(work));
    };
    BatchStamps canvas(kWidth, kHeight);
    OffscreenSurface surface(canvas, kWidth, kHeight);
    std::optional<CurveOverlay> overlay = openOn(surface, -1, 8, -2, 4, 8, start);
    ASSERT_TRUE(overlay.has_value());
    EXPECT_EQ(overlay->threads(), startable + 1);
    EXPECT_EQ(overlay->threadError(), std::errc::resource_unavailable_try_again);
    for (const Midpoint& m : kCurves) {
      overlay->add(m.c1, m.c2);
    }
    overlay->finish();
    EXPECT_EQ(difference(canvas.picture, reference.picture), "");
    EXPECT_FALSE(canvas.brokeTheRules());
  }
}

// Every thread asked for started: no reason given.
TEST(CurveOverlay, AllThreadsStartedGiveNoError) {
  BatchStamps canvas(40, 30);
  OffscreenSurface surface(canvas, 40, 30);
  std::optional<CurveOverlay> overlay = openOn(surface, -1, 8, -2, 4, 3);
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->threads(), 3);
  EXPECT_FALSE(overlay->threadError());
}

// The cores this thread may run on, as the scheduler says.
int affinityCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

TEST(CurveOverlay, ThreadCountDefaultsToTheCores) {
  EXPECT_EQ(CurveOverlay::threadsFor(3), 3);
  EXPECT_EQ(CurveOverlay::threadsFor(0), affinityCount());
  EXPECT_EQ(CurveOverlay::threadsFor(-5), affinityCount());

  // Narrowed to one core, on a thread of its own so that the rest of the
  // suite keeps its cores: the default follows the affinity, not the
  // machine's core count.
  int narrowed = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    narrowed = CurveOverlay::threadsFor(0);
  }).join();
  EXPECT_EQ(narrowed, 1);
}

// ---- through the frame -----------------------------------------------------

// What a frame draws during drawCurves besides the curves of its engine: each of its other drawing
// calls comes after the curves handed in before it, as one call per sample would have it.
enum class Between { Nothing, Box, Point, OtherColour };

struct BetweenCase {
  const char* name;
  Between between;
};

void PrintTo(const BetweenCase& c, std::ostream* os) {
  *os << c.name;
}

void drawBetween(const PlotFrame& frame, Between between) {
  switch (between) {
    case Between::Nothing:
      break;
    case Between::Box:
      frame.drawBox(est::makeBox(1, 3, -1, 2), clSilver, clWhite, bsSolid);
      break;
    case Between::Point:
      frame.drawPoint(4, 0.5, clRed, 3);
      break;
    case Between::OtherColour:
      frame.drawCurve(kBuiltInCurves, 4.0, 0.3, clRed);
      break;
  }
}

class FrameCurves : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(FrameCurves, OtherCallsComeAfterTheCurvesBefore) {
  constexpr int kWidth = 97;
  constexpr int kHeight = 61;
  PerCallStamps reference(kWidth, kHeight);
  OffscreenSurface referenceSurface(reference, kWidth, kHeight);
  const PlotFrame plain(referenceSurface, -1, 8, -2, 4);
  for (std::size_t i = 0; i < kCurves.size(); ++i) {
    plain.drawCurve(kBuiltInCurves, kCurves[i].c1, kCurves[i].c2, clGray);
    if (i == kCurves.size() / 2) {
      drawBetween(plain, GetParam().between);
    }
  }

  BatchStamps canvas(kWidth, kHeight);
  OffscreenSurface surface(canvas, kWidth, kHeight);
  PlotFrame frame(surface, -1, 8, -2, 4);
  const bool batched = frame.drawCurves(kBuiltInCurves, clGray, 3, [&] {
    for (std::size_t i = 0; i < kCurves.size(); ++i) {
      frame.drawCurve(kBuiltInCurves, kCurves[i].c1, kCurves[i].c2, clGray);
      if (i == kCurves.size() / 2) {
        drawBetween(frame, GetParam().between);
      }
    }
  });
  EXPECT_TRUE(batched);
  EXPECT_EQ(difference(canvas.picture, reference.picture), "");
  EXPECT_GT(canvas.batchedCalls, 0);
  EXPECT_FALSE(canvas.brokeTheRules());
}

const BetweenCase kBetween[] = {{"Nothing", Between::Nothing},
                                {"Box", Between::Box},
                                {"Point", Between::Point},
                                {"CurveInAnotherColour", Between::OtherColour}};

INSTANTIATE_TEST_SUITE_P(CurveOverlay, FrameCurves, ::testing::ValuesIn(kBetween),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurveOverlay, FrameOnACanvasThatTakesCallsOneByOneHasNoEngine) {
  PerCallStamps canvas(10, 10);
  OffscreenSurface surface(canvas, 10, 10);
  PlotFrame frame(surface, -1, 8, -2, 4);
  bool told = false;
  const bool batched = frame.drawCurves(
      kBuiltInCurves, clGray, 4,
      [&] {
        frame.drawCurve(kBuiltInCurves, 4.0, 0.3, clGray);
        EXPECT_EQ(canvas.ellipses, kCurveSamples);
      },
      [&](int, int, std::error_code) { told = true; });
  EXPECT_FALSE(batched);
  EXPECT_FALSE(told);
}

// ---- whole data-view runs --------------------------------------------------

struct RunCase {
  const char* name;
  int q;
  int width;
  int height;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name << ", q = " << c.q << ", " << c.width << " x " << c.height;
}

class OverlayRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(OverlayRuns, DataViewEqualsOneCallPerSample) {
  const RunCase& c = GetParam();
  PerCallStamps reference(c.width, c.height);
  OffscreenSurface referenceSurface(reference, c.width, c.height);
  runView(referenceSurface, requestFor(View::Data, c.q));
  ASSERT_GT(reference.ellipses, 0);

  for (const int threads : threadCounts()) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    BatchStamps canvas(c.width, c.height);
    OffscreenSurface surface(canvas, c.width, c.height);
    RunRequest request = requestFor(View::Data, c.q);
    request.threads = threads;
    runView(surface, request);
    EXPECT_EQ(difference(canvas.picture, reference.picture), "");
    EXPECT_EQ(canvas.ellipses, 0);
    EXPECT_GT(canvas.batchedCalls, 0);
    EXPECT_FALSE(canvas.brokeTheRules());
    if (threads > 1 && c.width > 1) {
      EXPECT_GT(canvas.threadsSeen(), 1u) << "painted on one thread only";
    }
  }
}

const RunCase kRuns[] = {
    {"OneOutlierOddSize", 1, 97, 61},
    {"TwoOutliersWindowSize", 2, 680, 441},
    {"OnePixel", 1, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(CurveOverlay, OverlayRuns, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
