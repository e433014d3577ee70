/*
 * Follows a mouse drag with a rubber band and tells the panel's reader which zoomed prior is in
 * use. A drag lives in from_, which press sets, move reads and release or cancel empties, so a
 * move or release without a valid press has no effect beyond hiding the band. The section is
 * refreshed from each request passed to showRun.
 */
#include "app/ZoomControls.h"

#include <QKeySequence>
#include <algorithm>
#include <utility>

#include "app/Zoom.h"
#include "platform/NumberText.h"

ZoomDrag::ZoomDrag(QWidget* window) : band_(QRubberBand::Rectangle, window) {
  // The window keeps the mouse while the band grows under it.
  band_.setAttribute(Qt::WA_TransparentForMouseEvents);
  band_.hide();
}

void ZoomDrag::press(QPoint at, const QRect& area) {
  area_ = area;
  from_.reset();
  // An empty area contains no point, so from_ stays unset and no drag starts.
  if (area.contains(at)) {
    from_ = at;
  }
  band_.hide();
}

void ZoomDrag::move(QPoint to) {
  // The distance uses the raw pointer, as in release, so the band shows just when letting go there
  // would give corners.
  if (from_ && isZoomDrag(*from_, to)) {
    const QPoint p = clamped(to);
    band_.setGeometry(QRect(QPoint(std::min(p.x(), from_->x()), std::min(p.y(), from_->y())),
                            QPoint(std::max(p.x(), from_->x()), std::max(p.y(), from_->y()))));
    band_.show();
    band_.raise();
  } else {
    band_.hide();
  }
}

std::optional<ZoomDrag::Corners> ZoomDrag::release(QPoint at) {
  band_.hide();
  // Emptying from_ here ends the drag even when the result is a click.
  const std::optional<QPoint> from = std::exchange(from_, std::nullopt);
  if (!from || !isZoomDrag(*from, at)) {
    return std::nullopt;
  }
  return Corners{*from, clamped(at)};
}

void ZoomDrag::cancel() {
  from_.reset();
  band_.hide();
}

QPoint ZoomDrag::clamped(QPoint p) const {
  // QRect's right and bottom are inclusive: left 10 and width 100 give 109. Callers hold a from_
  // inside area_, so the limits are in order.
  return {std::clamp(p.x(), area_.left(), area_.right()),
          std::clamp(p.y(), area_.top(), area_.bottom())};
}

namespace {

QString exact(double v) {
  return QString::fromStdString(numberText(v));
}

}  // namespace

ZoomSection::ZoomSection() : layout_(this) {
  setObjectName(QStringLiteral("Zoom"));
  layout_.setContentsMargins(0, 0, 0, 0);
  text_.setObjectName(QStringLiteral("ZoomedPrior"));
  text_.setWordWrap(true);
  // The bounds copy into sivia-render's --prior.
  text_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  wholePrior_.setObjectName(QStringLiteral("WholePrior"));
  wholePrior_.setText(
      tr("Whole prior (%1)").arg(QKeySequence(kWholePriorKey).toString(QKeySequence::NativeText)));
  layout_.addWidget(&text_);
  layout_.addWidget(&wholePrior_);
  hide();
}

void ZoomSection::showRun(const RunRequest& request) {
  if (!isZoomed(request)) {
    hide();
    return;
  }
  const BoxBounds& b = request.prior;
  text_.setText(tr("Zoomed in: p1 in [%1, %2], p2 in [%3, %4], at resolution %5.")
                    .arg(exact(b.p1Inf), exact(b.p1Sup), exact(b.p2Inf), exact(b.p2Sup),
                         exact(request.resolution)));
  show();
}
