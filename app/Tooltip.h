#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <cstddef>
#include <limits>

#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "plot/WorldRect.h"

// What the picture on the window shows, kept from the run that drew it, so
// that hovering can tell what lies under the pointer.
struct PictureInfo {
  bool drawn = false;  // no run yet: nothing to tell
  View view = View::Parameters;
  QSize size;        // the client size the run drew on
  WorldRect frame;   // p1 (or t) across, p2 (or y) up
  RunRecord record;  // the parameter view's boxes
  // How many of the record's first boxes the picture shows: a stepped run
  // keeps its whole record and shows those settled so far.
  std::size_t shownBoxes = std::numeric_limits<std::size_t>::max();
};

// The tooltip at a pixel of the client area: the world coordinates under it
// and, in the parameter view, the box painted there and the arithmetic that
// decided it. Empty off the picture.
[[nodiscard]] QString pictureTooltip(const PictureInfo& info, QPoint pixel);

// A box's bound as the tooltip prints it: the shortest decimal (fewest
// significant digits) nearer to the bound than half the spacing, the width
// of the boxes at its depth, so that it still tells the bound apart from
// the neighbouring boxes' bounds one spacing away. The shortest text that
// reads back as the bound itself when spacing is not positive and finite.
[[nodiscard]] QString boundText(double bound, double spacing);
