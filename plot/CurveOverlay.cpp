// The curve overlay engine: the dots of a family of curves on a canvas that
// paints batches of Ellipse calls (TCanvas::paintsBatches), computed and
// painted on several threads, with the picture that one call per sample,
// painted as it comes, gives.
//
// What painting one call at a time does. For each sample in turn drawPoint
// writes the pen colour and calls Ellipse on the sample's area. A call
// writes every pixel of its ellipse, the outline in the pen colour and the
// interior (pixels a pen width inside) in the brush colour, both opaque, and
// reads none. So a pixel ends up as the last call that covers it, in call
// order, makes it: the last occurrence wins, and where dots with interior
// pixels overlap, their order decides.
//
// How the engine keeps that order. The picture is cut into bands of whole
// columns, each painted by one thread at a time, so every pixel belongs to
// exactly one painter. A band gets, curve after curve in the order they were
// handed in, the samples whose dots can reach its columns, in sample order,
// painted clipped to the band: what a call paints on a pixel does not
// depend on the clip. So every pixel sees the calls that cover it in call
// order, whatever the dots' sizes, overlaps and interiors, and ends up as
// with one call at a time.
//
// Which samples reach a band. A dot's columns are trunc(p - 1) ..
// trunc(p + 1) - 1 with p = sx * t + ox and t = time(l) (the engine runs only
// where the frame keeps its float factors; elsewhere the frame draws one call per
// sample, mapped in double): every step is a rounded operation that never
// decreases when its input grows (sx >= 0, and time(l) never decreases), so
// both ends grow with l, whatever the curve. The samples that reach columns
// left..right-1 are therefore one range of l, the same for every curve, found
// once by bisection over the columns computed once per sample with the
// frame's own mapping (FrameMapping::columnPixel, the arithmetic of
// FrameMapping::dot). Samples that reach no band, past either edge of the
// picture, paint nothing and are not computed.
//
// Rows. A dot's rows are trunc(q - 1) .. trunc(q + 1) with q = sy * y + oy,
// saturating beyond the int range. For a block of samples whose q - 1 and
// q + 1 all lie inside that range, plain truncation gives the same ints, so
// the block is truncated plainly; any other block takes the saturating
// truncation sample by sample.
//
// Calls left out. A call equal to the band's previous one repaints the same
// pixels with the same colours: left out. The calls in between, of other
// samples, do not reach the band, and nothing else draws while the engine
// holds the canvas: the frame finishes the engine's curves before any other
// drawing call of its own.
//
// Pen and brush. Every dot has the pen colour the overlay was opened with,
// written before it, and the pen width and style and the brush that were in
// force: those of the frame's last segment and box or clear, or of whatever
// a progress hook drew after an earlier dot. The engine writes the pen
// colour at the start of each batch, and beginBatch takes the settings for
// the batch; nothing writes them during it. A batch canvas keeps settings,
// not writes, so fewer writes of the same colour leave it as the per-call
// writes would.
//
// Mapping. drawPoint maps with factors from the client size at each call;
// the engine takes a snapshot of the mapping once (the frame's FrameMapping
// at the size when drawCurves began), which gives the same floats: a run holds the
// user-interface thread, so nothing resizes the surface meanwhile.
//
// Threads. The calling thread collects curves into rounds and publishes
// them. A band paints the rounds one after the other, one thread at a time;
// a free thread takes the band furthest behind. Every 15 ms, and at the
// end, the calling thread waits, helping, until every band has painted
// every round published, and ends the batch (the canvas's progress hook)
// before it begins the next: no band is painted while the picture is read,
// and what the batch painted is all there. Rounds, bands and their progress
// are read and written under the mutex; a round's curves do not change once
// published, and a band's thread reads them only after taking the band.
// Since any thread may paint any band, the threads the system refuses to
// start change nothing but the speed: the calling thread alone paints all.

#include "plot/CurveOverlay.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sched.h>
#endif

namespace {

int availableCores() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return CPU_COUNT(&set);
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// Column bands per thread: enough that a slow thread's share is taken over,
// few enough that the samples shared by neighbouring bands stay rare.
constexpr int kBandsPerThread = 4;
// Curves per round and thread: a round of about a millisecond.
constexpr std::size_t kCurvesPerThreadAndRound = 8;
// Rounds published and not yet painted everywhere, at most.
constexpr std::size_t kRoundsAhead = 8;
// How long a batch lasts at most before the canvas's hook runs.
constexpr std::chrono::milliseconds kBatchTime{15};

// No dot of the curves starts right of where it ends.
constexpr PixelArea kNoDot{1, 0, 0, 0};

// Samples whose values are computed and rows truncated together.
constexpr int kBlock = 256;

// The columns of a sample's dot, the same on every curve.
struct Columns {
  int left;   // x1 of the Ellipse call
  int right;  // x2
};

struct Curve {
  double c1;
  double c2;
};

}  // namespace

int CurveOverlay::threadsFor(int requested) noexcept {
  return requested > 0 ? requested : availableCores();
}

class CurveOverlay::Engine {
 public:
  Engine(TCanvas& canvas, const FrameMapping& mapping, const CurveFamily& family, TColor color,
         int threads, const ThreadStarter& start)
      : canvas_(canvas), mapping_(mapping), family_(family), color_(color) {
    const int samples = std::max(family.samples(), 0);
    columns_.reserve(static_cast<std::size_t>(samples));
    for (int l = 0; l < samples; ++l) {
      const double t = family.time(l);
      columns_.push_back({mapping.columnPixel(t, -1), mapping.columnPixel(t, 1)});
    }
    cutBands(threads == 1 ? 1 : threads * kBandsPerThread);
    // Reserved first: a failure after a thread has started would leave it
    // waiting for a stop that no destructor sends.
    workers_.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
      try {
        workers_.push_back(start ? start([this] { work(); }) : std::jthread([this] { work(); }));
      } catch (const std::system_error& e) {
        // Any band may be painted by any thread, the calling one included,
        // so fewer threads paint the same picture.
        threadError_ = e.code();
        break;
      }
    }
    curvesPerRound_ = kCurvesPerThreadAndRound * static_cast<std::size_t>(this->threads());
    filling_.reserve(curvesPerRound_);
  }

  [[nodiscard]] int threads() const noexcept { return static_cast<int>(workers_.size()) + 1; }
  [[nodiscard]] bool draws(const CurveFamily& family, TColor color) const noexcept {
    return &family == &family_ && color == color_;
  }
  [[nodiscard]] std::error_code threadError() const noexcept { return threadError_; }

  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  ~Engine() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workToDo_.notify_all();
    workers_.clear();  // joins
  }

  void add(double c1, double c2) {
    filling_.push_back({c1, c2});
    if (filling_.size() == curvesPerRound_) {
      publish();
    }
  }

  void finish() {
    if (!filling_.empty()) {
      publish();
    }
    endBatch();
  }

 private:
  // Columns left..right-1, the samples l in firstSample..endSample-1 whose
  // dots can reach them, and how far the band has got.
  struct Band {
    PixelClip clip;
    int firstSample;
    int endSample;
    std::size_t nextRound = 0;  // the first round not yet painted in the band
    bool busy = false;
  };

  using Clock = std::chrono::steady_clock;

  // The first sample for which holds() is false, holds() being true on a
  // prefix of the samples (a binary search: clang 14 cannot compile
  // libstdc++ 12's ranges).
  template <typename Predicate>
  [[nodiscard]] int firstSampleWhereNot(Predicate holds) const {
    int lo = 0;
    int hi = static_cast<int>(columns_.size());
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (holds(mid)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  void cutBands(int wanted) {
    const int width = canvas_.batchWidth();
    const int height = canvas_.batchHeight();
    if (width <= 0 || height <= 0) {
      return;  // nothing to paint on
    }
    const int count = std::min(wanted, width);
    for (int k = 0; k < count; ++k) {
      const int left = static_cast<int>(static_cast<long long>(width) * k / count);
      const int right = static_cast<int>(static_cast<long long>(width) * (k + 1) / count);
      // Both ends of a dot's columns grow with l.
      const int first = firstSampleWhereNot([&](int l) { return columns_[l].right <= left; });
      const int end = firstSampleWhereNot([&](int l) { return columns_[l].left < right; });
      if (first < end) {
        bands_.push_back({{left, 0, right, height}, first, end});
      }
    }
  }

  // Hands the curves collected so far to the bands as the next round. Ends
  // the batch now and then, so that the canvas's hook sees the picture
  // build up; waits, helping, while too many rounds are outstanding.
  void publish() {
    if (!batchOpen_) {
      // As drawPoint before each dot; a progress hook that drew between two
      // batches may have changed it.
      canvas_.Pen.setColor(color_);
      canvas_.beginBatch();
      batchOpen_ = true;
      batchStart_ = Clock::now();
    }
    if (bands_.empty()) {
      filling_.clear();  // no column of the picture to reach
      return;
    }
    {
      std::unique_lock lock(mutex_);
      rounds_.push_back(std::move(filling_));
      workToDo_.notify_all();
      while (rounds_.size() > kRoundsAhead && takeBand(lock)) {
      }
      bandDone_.wait(lock, [this] { return rounds_.size() <= kRoundsAhead; });
    }
    filling_ = {};
    filling_.reserve(curvesPerRound_);
    if (Clock::now() - batchStart_ >= kBatchTime) {
      endBatch();
    }
  }

  // Every round published painted, helping; then the batch's end.
  void endBatch() {
    if (!batchOpen_) {
      return;
    }
    {
      std::unique_lock lock(mutex_);
      while (takeBand(lock)) {
      }
      bandDone_.wait(lock, [this] { return rounds_.empty(); });
    }
    batchOpen_ = false;
    canvas_.endBatch();
  }

  // Paints the next round of a band that has one and is free, if any; with
  // the lock held on entry and on return.
  bool takeBand(std::unique_lock<std::mutex>& lock) {
    const std::size_t published = firstRound_ + rounds_.size();
    Band* next = nullptr;
    for (Band& band : bands_) {
      if (!band.busy && band.nextRound < published &&
          (next == nullptr || band.nextRound < next->nextRound)) {
        next = &band;
      }
    }
    if (next == nullptr) {
      return false;
    }
    next->busy = true;
    const std::vector<Curve>& curves = rounds_[next->nextRound - firstRound_];
    lock.unlock();
    paintBand(*next, curves);
    lock.lock();
    next->busy = false;
    ++next->nextRound;
    // A round that every band has painted is done with.
    while (!rounds_.empty() && std::all_of(bands_.begin(), bands_.end(), [this](const Band& b) {
      return b.nextRound > firstRound_;
    })) {
      rounds_.pop_front();
      ++firstRound_;
    }
    bandDone_.notify_all();
    workToDo_.notify_one();
    return true;
  }

  void work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!takeBand(lock)) {
        workToDo_.wait(lock);
      }
    }
  }

  void paintBand(const Band& band, const std::vector<Curve>& curves) const {
    std::array<PixelArea, 512> dots;
    std::array<double, kBlock> values;
    std::array<int, kBlock> tops;
    std::array<int, kBlock> bottoms;
    std::size_t n = 0;
    PixelArea previous = kNoDot;
    for (const Curve& c : curves) {
      for (int first = band.firstSample; first < band.endSample; first += kBlock) {
        const int count = std::min(kBlock, band.endSample - first);
        family_.values(c.c1, c.c2, first, first + count, values.data());
        rowsOf(values.data(), count, tops.data(), bottoms.data());
        for (int i = 0; i < count; ++i) {
          if (!std::isfinite(values[static_cast<std::size_t>(i)])) {
            continue;  // no dot, as drawCurve draws none
          }
          const Columns& x = columns_[static_cast<std::size_t>(first + i)];
          const PixelArea dot{x.left, tops[i], x.right, bottoms[i]};
          if (dot == previous) {
            continue;
          }
          previous = dot;
          dots[n++] = dot;
          if (n == dots.size()) {
            canvas_.paintEllipses({dots.data(), n}, band.clip);
            n = 0;
          }
        }
      }
    }
    if (n > 0) {
      canvas_.paintEllipses({dots.data(), n}, band.clip);
    }
  }

  // The rows trunc(q - 1) and trunc(q + 1) of each value: plainly when the
  // whole block lies in the int range, where that is the saturating
  // truncation, else saturating.
  void rowsOf(const double* y, int count, int* tops, int* bottoms) const noexcept {
    std::array<double, kBlock> q;
    mapping_.rows(y, count, q.data());
    bool plain = true;
    for (int i = 0; i < count; ++i) {
      plain &= FrameMapping::fitsInt(q[i] - 1) & FrameMapping::fitsInt(q[i] + 1);
    }
    if (plain) {
      for (int i = 0; i < count; ++i) {
        tops[i] = static_cast<int>(q[i] - 1);
        bottoms[i] = static_cast<int>(q[i] + 1);
      }
    } else {
      for (int i = 0; i < count; ++i) {
        tops[i] = FrameMapping::pixel(q[i] - 1);
        bottoms[i] = FrameMapping::pixel(q[i] + 1);
      }
    }
  }

  TCanvas& canvas_;
  const FrameMapping mapping_;
  const CurveFamily& family_;
  const TColor color_;
  std::vector<Columns> columns_;  // of every sample
  std::size_t curvesPerRound_ = 0;
  std::error_code threadError_;

  // The calling thread's.
  std::vector<Curve> filling_;
  bool batchOpen_ = false;
  Clock::time_point batchStart_;

  std::mutex mutex_;
  std::condition_variable workToDo_;
  std::condition_variable bandDone_;
  std::vector<Band> bands_;
  // Published rounds not yet painted in every band; rounds_[i] is round
  // firstRound_ + i. A deque keeps them in place while bands read them.
  std::deque<std::vector<Curve>> rounds_;
  std::size_t firstRound_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // last, so that they stop first
};

std::optional<CurveOverlay> CurveOverlay::open(TCanvas& canvas, const FrameMapping& mapping,
                                               const CurveFamily& family, TColor color, int threads,
                                               const ThreadStarter& start) {
  if (!canvas.paintsBatches() || !mapping.columnsGrow()) {
    return std::nullopt;
  }
  if (!mapping.inFloat()) {
    return std::nullopt;  // drawPoint maps such a frame in double
  }
  return CurveOverlay(
      std::make_unique<Engine>(canvas, mapping, family, color, std::max(threads, 1), start));
}

CurveOverlay::CurveOverlay(std::unique_ptr<Engine> engine) noexcept : engine_(std::move(engine)) {}

CurveOverlay::CurveOverlay(CurveOverlay&&) noexcept = default;
CurveOverlay& CurveOverlay::operator=(CurveOverlay&&) noexcept = default;
CurveOverlay::~CurveOverlay() = default;

void CurveOverlay::add(double c1, double c2) {
  engine_->add(c1, c2);
}

void CurveOverlay::finish() {
  engine_->finish();
}

bool CurveOverlay::draws(const CurveFamily& family, TColor color) const noexcept {
  return engine_->draws(family, color);
}

int CurveOverlay::threads() const noexcept {
  return engine_->threads();
}

std::error_code CurveOverlay::threadError() const noexcept {
  return engine_->threadError();
}
