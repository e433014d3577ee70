#include "render/Animate.h"

#include <cstdint>
#include <utility>

#include <QImage>

#include "animation/GifWriter.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"

QString writeAnimation(OutputFile& file, const RunRequest& request, int count) {
  // The paving alone, drawing nothing, tells where the frames fall.
  RunRecord counted;
  runSivia(PlotFrame(), request, ModeNone, RunOutputs(&counted));
  const std::uint64_t tests = counted.tests;

  QImage plain(request.size.width, request.size.height, QImage::Format_RGB32);
  if (plain.isNull()) {
    return QStringLiteral("not enough memory for the picture");
  }
  // What the PNG's picture starts from.
  plain.fill(toQRgb(clBtnFace));
  RasterCanvas canvas(std::move(plain));
  GifWriter gif(file);
  int next = 1;
  // A stopped run's picture is what the whole run has drawn when its next
  // test would start: frames short of the whole run are taken there.
  RunOutputs outputs;
  outputs.beforeTest = [&](std::uint64_t done) {
    while (next < count && framePoint(tests, next, count) == done) {
      // A failed frame fails every later call: told after the run.
      (void)gif.addFrame(canvas.image(), kFrameDelay);
      ++next;
    }
  };
  OffscreenSurface surface(canvas, request.size.width, request.size.height);
  runView(surface, request, outputs);
  // Frames at the whole run's tests, the last among them.
  for (; next <= count; ++next) {
    if (!gif.addFrame(canvas.image(), next == count ? kLastFrameDelay : kFrameDelay)) {
      break;
    }
  }
  if (!gif.finish() || gif.frames() != count) {
    return gif.errorMessage().empty() ? QStringLiteral("GIF writing failed")
                                      : QString::fromLocal8Bit(gif.errorMessage());
  }
  return {};
}
