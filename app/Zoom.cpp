/*
 * Turns a drag on the parameter view's picture into the bounds and resolution of a new run. Two
 * pixels pass through the frame's mapping to become a box in p1 and p2, whose share of the shown
 * box then scales the resolution. No state is kept: a request counts as zoomed when its prior
 * differs from its problem's.
 */
#include "app/Zoom.h"

#include <QApplication>
#include <algorithm>

#include "model/Problem.h"
#include "platform/NumberText.h"
#include "plot/WorldRect.h"

bool isZoomDrag(QPoint press, QPoint release) {
  return (release - press).manhattanLength() >= QApplication::startDragDistance();
}

std::optional<BoxBounds> zoomedPrior(const WorldRect& frame, QSize picture, QPoint from,
                                     QPoint to) {
  // An empty picture would hand std::clamp an upper bound of -1 below its lower bound 0, which is
  // undefined.
  if (picture.isEmpty()) {
    return std::nullopt;
  }
  const auto clamped = [&](QPoint p) {
    return QPoint(std::clamp(p.x(), 0, picture.width() - 1),
                  std::clamp(p.y(), 0, picture.height() - 1));
  };
  from = clamped(from);
  to = clamped(to);
  if (from.x() == to.x() || from.y() == to.y()) {
    return std::nullopt;
  }
  const FrameMapping mapping = mappingOf(frame, picture.width(), picture.height());
  // Rows grow downwards, p2 upwards.
  BoxBounds zoomed{mapping.xAt(std::min(from.x(), to.x())), mapping.xAt(std::max(from.x(), to.x())),
                   mapping.yAt(std::max(from.y(), to.y())),
                   mapping.yAt(std::min(from.y(), to.y()))};
  zoomed.p1Inf = std::max(zoomed.p1Inf, frame.xMin);
  zoomed.p1Sup = std::min(zoomed.p1Sup, frame.xMax);
  zoomed.p2Inf = std::max(zoomed.p2Inf, frame.yMin);
  zoomed.p2Sup = std::min(zoomed.p2Sup, frame.yMax);
  // A frame too narrow for its pixels can map two of them to one bound.
  if (!(zoomed.p1Inf < zoomed.p1Sup) || !(zoomed.p2Inf < zoomed.p2Sup)) {
    return std::nullopt;
  }
  return zoomed;
}

double zoomedResolution(double resolution, const BoxBounds& shown, const BoxBounds& zoomed) {
  // With sides cut to 0.2 and 0.33 of shown, 0.33 wins and a resolution of 0.01 becomes 0.0033.
  const double share = std::max((zoomed.p1Sup - zoomed.p1Inf) / (shown.p1Sup - shown.p1Inf),
                                (zoomed.p2Sup - zoomed.p2Inf) / (shown.p2Sup - shown.p2Inf));
  // Two digits keep the title and the renderer's --resolution short.
  const ParsedNumber scaled = parseNumber(numberText(resolution * share, Digits::significant(2)));
  if (scaled.error != NumberError::None) {
    return resolution;
  }
  // Rounding can go up: 0.0126 at share 1 becomes 0.013 and is cut back to 0.0126. The inner min
  // keeps the limits ordered when resolution is already below kMinResolution; it then comes back
  // unchanged.
  return std::clamp(scaled.value, std::min(kMinResolution, resolution), resolution);
}

BoxBounds wholePrior(const RunRequest& request) {
  const Prior& p = request.problem->prior;
  return {p.p1Lower, p.p1Upper, p.p2Lower, p.p2Upper};
}

bool isZoomed(const RunRequest& request) {
  return request.view == View::Parameters && request.prior != wholePrior(request);
}
