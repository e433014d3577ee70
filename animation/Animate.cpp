#include "animation/Animate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "animation/GifWriter.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "estimator/Sivia.h"
#include "figure/Figure.h"
#include "figure/Picture.h"
#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"

namespace {

// The figure around every frame: one layout, and the legend and caption of
// each frame's stopped run.
struct Framing {
  std::optional<FigureLayout> layout;
  std::vector<FigureContent> contents;  // one per frame
};

// The legend and caption of the run stopped after each frame's tests, from a
// second paving whose record, as the test after a frame's would start, is
// that of the run stopped there.
Status frameCaptions(const RunRequest& request, const std::vector<std::uint64_t>& points,
                     std::uint64_t tests, Framing& framing) {
  const Result<QString> family = loadFigureFont();
  if (!family.ok()) {
    return Error{"cannot draw the figure: " + family.error().message};
  }
  RunRecord shown;
  const FigureRequest figure = viewFigure(request, FigureRun{&shown, {}});
  framing.layout.emplace(figure.frame, family.value());
  RunRecord running;
  RunOutputs outputs(&running);
  std::size_t next = 0;
  outputs.beforeTest = [&](std::uint64_t done) {
    while (next < points.size() && points[next] == done && done < tests) {
      shown = running;
      shown.stoppedAfter = done;
      framing.contents.push_back(figure.content());
      ++next;
    }
  };
  runSivia(PlotFrame(), request, ModeNone, outputs);
  // The frames of the whole run.
  shown = std::move(running);
  while (framing.contents.size() < points.size()) {
    framing.contents.push_back(figure.content());
  }
  return {};
}

}  // namespace

Status writeAnimation(OutputFile& file, const RunRequest& asked, int count, bool figure) {
  // The whole run builds up, whatever stop the request has.
  RunRequest request = asked;
  request.stopAfter.reset();
  if (count < kMinFrames || count > kMaxFrames) {
    return Error{"cannot animate " + std::to_string(count) + " frames: from " +
                 std::to_string(kMinFrames) + " to " + std::to_string(kMaxFrames)};
  }
  // The paving alone, drawing nothing, tells where the frames fall and
  // keeps what their pictures are drawn from.
  RunRecord whole;
  StepIndex index;
  runSivia(PlotFrame(), request, ModeNone, indexingInto(whole, index));
  const std::uint64_t tests = index.tests();
  std::vector<std::uint64_t> points;
  for (int i = 1; i <= count; ++i) {
    points.push_back(framePoint(tests, i, count));
  }
  Framing framing;
  if (figure) {
    if (Status framed = frameCaptions(request, points, tests, framing); !framed.ok()) {
      return framed;
    }
  }

  QImage plain(request.size.width, request.size.height, QImage::Format_RGB32);
  if (plain.isNull()) {
    return Error{"not enough memory for the picture"};
  }
  // What the PNG's picture starts from.
  plain.fill(toQRgb(clBtnFace));
  RasterCanvas canvas(std::move(plain));
  OffscreenSurface surface(canvas, request.size.width, request.size.height);
  GifWriter gif(file);
  for (int i = 1; i <= count; ++i) {
    const std::uint64_t k = points[i - 1];
    // Each picture drawn on from the one before: the calls of a stopped
    // run's picture begin with those of every earlier stop.
    if (i == 1) {
      redrawView(surface, request, whole, index, k);
    } else {
      redrawViewOnward(surface, request, whole, index, points[i - 2], k);
    }
    const int delay = i == count ? kLastFrameDelay : kFrameDelay;
    Status added;
    if (framing.layout) {
      const QImage framed = figureImage(*framing.layout, framing.contents[i - 1], canvas.image(),
                                        /*antialiasedText=*/false);
      if (framed.isNull()) {
        return Error{"not enough memory for the figure"};
      }
      added = gif.addFrame(framed, delay);
    } else {
      added = gif.addFrame(canvas.image(), delay);
    }
    if (!added.ok()) {
      return added;
    }
  }
  return gif.finish();
}

bool isAnimationName(const QString& fileName) {
  const QString name = fileName.toLower();
  return !name.mid(name.lastIndexOf(u'/') + 1).contains(u'.') ||
         name.endsWith(QLatin1StringView(".gif"));
}
