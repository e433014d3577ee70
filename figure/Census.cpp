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
