#include "plot/Repere.h"

PlotFrame::PlotFrame(DrawingSurface& form, double x1, double x2, double y1, double y2) noexcept
    : yRange(y1, y2), xRange(x1, x2), form(&form) {}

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
  const Mapping m = mapping();
  const Interval& b1 = b.item(1);
  const Interval& b2 = b.item(2);
  const double sx = m.sx;
  const double ox = m.ox;
  const double sy = m.sy;
  const double oy = m.oy;
  canvas.Rectangle(pixel(sx * b1.inf() + ox), pixel(sy * b2.inf() + oy),
                   pixel(sx * b1.sup() + ox + 1), pixel(sy * b2.sup() + oy - 1));
}

void PlotFrame::drawPoint(double x, double y, TColor color, int radius) const {
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  const PixelArea a = pointArea(mapping(), x, y, radius);
  canvas.Ellipse(a.x1, a.y1, a.x2, a.y2);
}

void PlotFrame::drawSegment(double x1, double y1, double x2, double y2, TColor color,
                            TPenStyle penStyle, int penWidth) const {
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  canvas.Pen.setStyle(penStyle);
  canvas.Pen.setWidth(penWidth);
  const Mapping m = mapping();
  const double sx = m.sx;
  const double ox = m.ox;
  const double sy = m.sy;
  const double oy = m.oy;
  canvas.MoveTo(pixel(sx * x1 + ox), pixel(sy * y1 + oy));
  canvas.LineTo(pixel(sx * x2 + ox), pixel(sy * y2 + oy));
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
