#include "app/StepOutline.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "estimator/DataWorld.h"
#include "plot/WorldRect.h"

namespace {

// Smaller than this a box would vanish under its own outline.
constexpr int kMinimumSide = 7;
// Around a measurement's bar, which stays visible inside.
constexpr int kBarHalfWidth = 4;
constexpr int kPenWidth = 2;

// At least kMinimumSide on each side, about its centre.
QRect widened(QRect r) {
  if (r.width() < kMinimumSide) {
    r.setLeft(r.center().x() - kMinimumSide / 2);
    r.setWidth(kMinimumSide);
  }
  if (r.height() < kMinimumSide) {
    r.setTop(r.center().y() - kMinimumSide / 2);
    r.setHeight(kMinimumSide);
  }
  return r;
}

}  // namespace

std::vector<QRect> stepOutlines(const RunRequest& request, const TestFacts& next) {
  std::vector<QRect> outlines;
  const QRect picture(0, 0, request.size.width, request.size.height);
  const FrameMapping m = mappingOf(viewWorld(request), request.size.width, request.size.height);
  if (request.view == View::Parameters) {
    // A history without the box's facts leaves its bounds empty.
    const BoxBounds& b = next.bounds;
    if (!(b.p1Sup > b.p1Inf) || !(b.p2Sup > b.p2Inf)) {
      return outlines;
    }
    // The pixels that drawBox paints for the box: its Rectangle call leaves
    // out the far column and row.
    const int x1 = m.columnPixel(b.p1Inf);
    const int x2 = m.columnPixel(b.p1Sup, 1);
    const int y1 = m.rowPixel(b.p2Inf);
    const int y2 = m.rowPixel(b.p2Sup, -1);
    const QRect box(QPoint(std::min(x1, x2), std::min(y1, y2)),
                    QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
    outlines.push_back(widened(box) & picture);
    return outlines;
  }
  for (const MeasurementFacts& f : next.measurements) {
    if (std::isnan(f.predictedInf) || std::isnan(f.predictedSup) || std::isnan(f.t)) {
      continue;
    }
    // Rows of a prediction beyond the frame stop at its edge.
    const auto row = [&](double y) {
      return static_cast<int>(std::clamp(m.row(y), -1.0, static_cast<double>(picture.height())));
    };
    const int x = m.columnPixel(f.t);
    const QRect bar = QRect(QPoint(x - kBarHalfWidth, row(f.predictedSup)),
                            QPoint(x + kBarHalfWidth, row(f.predictedInf)))
                          .normalized();
    if (const QRect shown = widened(bar) & picture; !shown.isEmpty()) {
      outlines.push_back(shown);
    }
  }
  return outlines;
}

void paintStepOutlines(QPainter& painter, const RunRequest& request, const TestFacts& next) {
  painter.save();
  painter.setClipRect(QRect(0, 0, request.size.width, request.size.height));
  // Inside the rectangle, so that its edge pixels are the outline's.
  QPen pen{QColor(kStepOutlineColor)};
  pen.setWidth(kPenWidth);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  for (const QRect& r : stepOutlines(request, next)) {
    painter.drawRect(
        QRectF(r).adjusted(kPenWidth / 2.0, kPenWidth / 2.0, -kPenWidth / 2.0, -kPenWidth / 2.0));
  }
  painter.restore();
}
