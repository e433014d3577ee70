#include "stepping/StepHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "estimator/Scenarios.h"
#include "platform/Colors.h"
#include "platform/Surface.h"

namespace {

QImage facePicture(PixelSize size) {
  QImage image(size.width, size.height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  return image;
}

// zlib's fastest level: the pictures are flat colour and thin lines, and
// its decompression, which a step back waits for, costs the same at any
// level.
constexpr int kCompression = 1;

// Below this many curves starting the curve threads costs more than they
// save (about 1.5 ms against 0.1 ms a curve on one thread); the pictures are
// the same at any count.
constexpr std::uint64_t kFewCurves = 16;

}  // namespace

StepHistory::StepHistory(const RunRequest& request, std::uint64_t checkpointWork)
    : request_(request) {
  checkpointWork = std::max<std::uint64_t>(checkpointWork, 1);
  request_.stopAfter.reset();
  oneThread_ = request_;
  oneThread_.threads = 1;
  {
    RasterCanvas canvas(facePicture(request_.size));
    OffscreenSurface surface(canvas, request_.size.width, request_.size.height);
    runView(surface, request_, indexingInto(whole_, index_));
  }
  if (request_.view == View::Data) {
    acceptedBefore_.reserve(whole_.decisions.size() + 1);
    std::uint64_t accepted = 0;
    for (const Decision& d : whole_.decisions) {
      acceptedBefore_.push_back(accepted);
      accepted += d.verdict == TriTrue ? 1 : 0;
    }
    acceptedBefore_.push_back(accepted);
  }
  // The pictures along the run, each drawn on from the one before: one
  // drawing of the whole run.
  canvas_.setImage(facePicture(request_.size));
  OffscreenSurface surface(canvas_, request_.size.width, request_.size.height);
  redrawView(surface, request_, whole_, index_, 0);
  current_ = 0;
  keep(0);
  const std::uint64_t n = tests();
  std::uint64_t kept = 0;
  for (std::uint64_t k = 1; k < n; ++k) {
    if (workBefore(k) - workBefore(kept) >= checkpointWork) {
      drawOnward(k);
      keep(k);
      kept = k;
    }
  }
}

std::uint64_t StepHistory::workBefore(std::uint64_t k) const {
  const bool cut = k < tests();
  if (request_.view == View::Parameters) {
    return cut ? index_.boxesBefore[k] : whole_.boxes.size();
  }
  return kCurveWork * acceptedBefore_[cut ? index_.decisionsBefore[k] : whole_.decisions.size()];
}

void StepHistory::drawOnward(std::uint64_t k) {
  OffscreenSurface surface(canvas_, request_.size.width, request_.size.height);
  const bool few = workBefore(k) - workBefore(current_) < kFewCurves * kCurveWork;
  redrawViewOnward(surface, few ? oneThread_ : request_, whole_, index_, current_, k);
  current_ = k;
}

void StepHistory::keep(std::uint64_t k) {
  const QImage image = canvas_.image();
  QByteArray pixels =
      qCompress(image.constBits(), static_cast<qsizetype>(image.sizeInBytes()), kCompression);
  pixels.squeeze();  // qCompress leaves room for the worst case
  checkpoints_.push_back({k, std::move(pixels)});
}

void StepHistory::restore(const Checkpoint& checkpoint) {
  const QByteArray bits = qUncompress(checkpoint.pixels);
  QImage image(request_.size.width, request_.size.height, QImage::Format_RGB32);
  std::memcpy(image.bits(), bits.constData(),
              std::min<std::size_t>(bits.size(), image.sizeInBytes()));
  canvas_.setImage(std::move(image));
  current_ = checkpoint.k;
}

QImage StepHistory::picture(std::uint64_t k) {
  // Every k at or past the last test is the whole run.
  k = std::min(k, tests());
  const auto after =
      std::upper_bound(checkpoints_.begin(), checkpoints_.end(), k,
                       [](std::uint64_t tests, const Checkpoint& c) { return tests < c.k; });
  const Checkpoint& nearest = *std::prev(after);
  // From the last picture when it is on the way, else from the checkpoint.
  if (current_ > k || current_ < nearest.k) {
    restore(nearest);
  }
  if (current_ != k) {
    drawOnward(k);
  }
  return canvas_.image();
}

std::optional<TestFacts> StepHistory::next(std::uint64_t k) const {
  if (k >= tests()) {
    return std::nullopt;
  }
  const TestedBox& tested = index_.tested[k];
  TestFacts facts{explainTest(request_, tested.bounds)};
  facts.testsDone = k;
  facts.depth = tested.depth;
  facts.settledBoxes = index_.boxesBefore[k];
  return facts;
}

std::vector<std::uint64_t> StepHistory::checkpoints() const {
  std::vector<std::uint64_t> ks;
  ks.reserve(checkpoints_.size());
  for (const Checkpoint& c : checkpoints_) {
    ks.push_back(c.k);
  }
  return ks;
}

std::size_t StepHistory::bytes() const noexcept {
  std::size_t pictures = static_cast<std::size_t>(canvas_.image().sizeInBytes());
  for (const Checkpoint& c : checkpoints_) {
    pictures += static_cast<std::size_t>(c.pixels.capacity());
  }
  return whole_.boxes.capacity() * sizeof(SettledBox) +
         whole_.decisions.capacity() * sizeof(Decision) + index_.bytes() +
         acceptedBefore_.capacity() * sizeof(std::uint64_t) +
         checkpoints_.capacity() * sizeof(Checkpoint) + pictures;
}
