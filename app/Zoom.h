#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

#include "estimator/Request.h"
#include "plot/WorldRect.h"

// Zooming into the parameter view: a rectangle dragged on its picture is
// paved as the prior of a new run. The geometry and the resolution, apart
// from the window's mouse.

// Whether a press and a release this far apart are a drag, not a click:
// at least the platform's drag distance (QApplication::startDragDistance).
[[nodiscard]] bool isZoomDrag(QPoint press, QPoint release);

// The world rectangle between the centres of the pixels from and to of a
// picture of that size framing frame (p1 across, p2 up, as the parameter
// view maps it), each pixel first clamped to the picture and the rectangle
// to frame. None when the two pixels share a column or a row.
[[nodiscard]] std::optional<BoxBounds> zoomedPrior(const WorldRect& frame, QSize picture,
                                                   QPoint from, QPoint to);

// The resolution that paves zoomed, a part of shown, as a run at resolution
// paves shown: scaled by the larger of the two sides' shares, so that the
// boundary boxes keep about their size on the picture, to two significant
// digits and within kMinResolution and resolution (the finest the renderer
// takes: deeper zooms magnify the same boxes).
[[nodiscard]] double zoomedResolution(double resolution, const BoxBounds& shown,
                                      const BoxBounds& zoomed);

// The prior that "Parameters" paves for the request's problem: the
// problem's, or the built-in one.
[[nodiscard]] BoxBounds wholePrior(const RunRequest& request);

// Whether the request paves a part of its whole prior.
[[nodiscard]] bool isZoomed(const RunRequest& request);
