#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/Canvas.h"

// Counts what a run draws, by colours, so that a figure's legend shows
// exactly the classes its picture uses. The first Rectangle of a run is the
// view's own whitening (the prior painted white, or the area cleared) and is
// not counted.
class CensusCanvas final : public TCanvas {
 public:
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int /*x*/, int /*y*/) override {}
  void LineTo(int /*x*/, int /*y*/) override { ++lines_; }

  // Rectangles drawn with this brush and pen.
  [[nodiscard]] std::int64_t rectangles(TColor brush, TColor pen) const;
  [[nodiscard]] std::int64_t ellipses() const noexcept { return ellipses_; }
  // Ellipses drawn with this pen.
  [[nodiscard]] std::int64_t ellipses(TColor pen) const;
  [[nodiscard]] std::int64_t lines() const noexcept { return lines_; }

 private:
  bool first_ = true;
  std::map<std::pair<TColor, TColor>, std::int64_t> rectangles_;
  // Few pens, and long runs of one: the pen of the last ellipse is tried
  // first, since a data view draws tens of millions.
  std::vector<std::pair<TColor, std::int64_t>> ellipsesByPen_;
  std::size_t lastPen_ = 0;
  std::int64_t ellipses_ = 0;
  std::int64_t lines_ = 0;
};
