#include "plot/Repere.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether column (row) s*v + o of one axis, from float factors, lies within
// the tolerance of its exact place for every v from near (pixel 0) to far
// (pixel n). Both are linear in v, so their difference is largest at an
// end; fma gives each end's s*v + o with one rounding. The drawing rounds
// up to three times in double (product, offset, the +-1 of a corner), each
// by at most half an ulp of a value no larger than the sum below.
bool floatAxisHolds(float s, float o, double near, double far, double n) noexcept {
  const double sd = s;
  const double od = o;
  const double rounding =
      (std::fabs(sd) * std::max(std::fabs(near), std::fabs(far)) + std::fabs(od) + n + 1) * 0x1p-51;
  const double offEnds =
      std::max(std::fabs(std::fma(sd, near, od)), std::fabs(std::fma(sd, far, od) - n));
  // Written so that a NaN (factors beyond the float range) fails.
  return offEnds + rounding <= PlotFrame::kFloatTolerance;
}

}  // namespace

PlotFrame::PlotFrame(DrawingSurface& form, double x1, double x2, double y1, double y2) noexcept
    : yRange(y1, y2), xRange(x1, x2), form(&form) {}

bool PlotFrame::keepsFloatMapping(int width, int height) const noexcept {
  const Mapping m = mapping(width, height);
  return holdsAtOnce(m, width, height) || holds(m, width, height);
}

bool PlotFrame::holds(const Mapping& m, int width, int height) const noexcept {
  return floatAxisHolds(m.sx, m.ox, xRange.inf(), xRange.sup(), width) &&
         floatAxisHolds(m.sy, m.oy, yRange.sup(), yRange.inf(), height);
}

void PlotFrame::clear() const {
  TCanvas& canvas = form->Canvas();
  canvas.Brush.setColor(clWhite);
  canvas.Pen.setColor(clWhite);
  const int w = form->ClientWidth();
  const int h = form->ClientHeight();
  canvas.Rectangle(0, 0, w, h);
}

void PlotFrame::drawBox(const box& b, TColor brushColor, TColor penColor,
                        TBrushStyle brushStyle) const {
  if (b.empty) {
    return;
  }
  TCanvas& canvas = form->Canvas();
  canvas.Brush.setStyle(brushStyle);
  canvas.Brush.setColor(brushColor);
  canvas.Pen.setColor(penColor);
  const Placement at = placement();
  const Interval& b1 = b.item(1);
  const Interval& b2 = b.item(2);
  canvas.Rectangle(pixel(at.column(b1.inf())), pixel(at.row(b2.inf())),
                   pixel(at.column(b1.sup()) + 1), pixel(at.row(b2.sup()) - 1));
}

void PlotFrame::drawPoint(double x, double y, TColor color, int radius) const {
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  const PixelArea a = placement().pointArea(x, y, radius);
  canvas.Ellipse(a.x1, a.y1, a.x2, a.y2);
}

void PlotFrame::drawSegment(double x1, double y1, double x2, double y2, TColor color,
                            TPenStyle penStyle, int penWidth) const {
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  canvas.Pen.setStyle(penStyle);
  canvas.Pen.setWidth(penWidth);
  const Placement at = placement();
  canvas.MoveTo(pixel(at.column(x1)), pixel(at.row(y1)));
  canvas.LineTo(pixel(at.column(x2)), pixel(at.row(y2)));
  canvas.Pen.setWidth(1);
}

void PlotFrame::drawMeasurements(const box& values, const box& times, TColor color,
                                 double eps) const {
  if (values.empty) {
    return;
  }
  box work(2, true);
  for (int i = 1; i <= values.dim; ++i) {
    work.item(1) = times.item(i);
    work.item(2) = values.item(i);
    work = inflate(work, eps);
    drawBox(work, color, color, bsSolid);
  }
  drawSegment(xRange.inf(), 0, xRange.sup(), 0, clBlack, psSolid, 1);
  drawSegment(0, yRange.inf(), 0, yRange.sup(), clBlack, psSolid, 1);
}
