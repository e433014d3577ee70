/*
 * Tallies drawing calls instead of painting, keyed by the colours current at each call: brush and
 * pen for rectangles, pen alone for ellipses.
 */
#include "figure/Census.h"

void CensusCanvas::Rectangle(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {
  if (first_) {
    first_ = false;
    return;
  }
  ++rectangles_[{Brush.color(), Pen.color()}];
}

std::int64_t CensusCanvas::rectangles(TColor brush, TColor pen) const {
  const auto found = rectangles_.find({brush, pen});
  return found == rectangles_.end() ? 0 : found->second;
}

void CensusCanvas::Ellipse(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {
  ++ellipses_;
  const TColor pen = Pen.color();
  // The bound is tested before indexing because the list starts empty with lastPen_ at 0.
  if (lastPen_ >= ellipsesByPen_.size() || ellipsesByPen_[lastPen_].first != pen) {
    lastPen_ = 0;
    while (lastPen_ < ellipsesByPen_.size() && ellipsesByPen_[lastPen_].first != pen) {
      ++lastPen_;
    }
    // An unseen pen leaves lastPen_ at the old size, exactly the index emplace_back fills.
    if (lastPen_ == ellipsesByPen_.size()) {
      ellipsesByPen_.emplace_back(pen, 0);
    }
  }
  ++ellipsesByPen_[lastPen_].second;
}

std::int64_t CensusCanvas::ellipses(TColor pen) const {
  for (const auto& [colour, count] : ellipsesByPen_) {
    if (colour == pen) {
      return count;
    }
  }
  return 0;
}
