#include "stepping/StepHistory.h"

#include "estimator/Scenarios.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"

namespace {

QImage facePicture(PixelSize size) {
  QImage image(size.width, size.height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  return image;
}

}  // namespace

StepHistory::StepHistory(const RunRequest& request) : request_(request) {
  request_.stopAfter.reset();
  RasterCanvas canvas(facePicture(request_.size));
  OffscreenSurface surface(canvas, request_.size.width, request_.size.height);
  runView(surface, request_, indexingInto(whole_, index_));
}

QImage StepHistory::picture(std::uint64_t k) {
  RasterCanvas canvas(facePicture(request_.size));
  OffscreenSurface surface(canvas, request_.size.width, request_.size.height);
  redrawView(surface, request_, whole_, index_, k);
  return canvas.image();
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

std::size_t StepHistory::bytes() const noexcept {
  return whole_.boxes.capacity() * sizeof(SettledBox) +
         whole_.decisions.capacity() * sizeof(Decision) + index_.bytes();
}
