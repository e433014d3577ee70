#pragma once

#include "interval/Interval.h"
#include "plot/Mapping.h"

// The world rectangle a picture frames: x across, y up, by exact double
// bounds. The parameter view's is its prior, the data view's is t by y.
struct WorldRect {
  double xMin = 0;
  double xMax = 0;
  double yMin = 0;
  double yMax = 0;

  friend bool operator==(const WorldRect&, const WorldRect&) = default;
};

// Where a picture of width x height pixels puts the rectangle's points.
[[nodiscard]] inline FrameMapping mappingOf(const WorldRect& w, int width, int height) noexcept {
  return {Interval(w.xMin, w.xMax), Interval(w.yMin, w.yMax), width, height};
}
