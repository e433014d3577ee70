/*
 * Draws boxes, points, segments, curves and measurements on a surface's canvas, turning world
 * coordinates into pixels with a mapping made afresh in each call. While drawCurves runs its
 * callback, curves_ may hold an engine that collects curves of one family and colour. Anything
 * else drawn on the canvas calls finishCurves first, so that curves handed in earlier lie beneath
 * later shapes. Without an engine, or for another family or colour, drawCurve falls back to one
 * drawPoint a sample.
 */
#include "plot/Repere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "interval/Arithmetic.h"
#include "plot/CurveOverlay.h"

// Keeps a bare pointer: the surface must outlive the frame and its copies.
PlotFrame::PlotFrame(DrawingSurface& form, double x1, double x2, double y1, double y2) noexcept
    : yRange(y1, y2), xRange(x1, x2), form(&form) {}

void PlotFrame::clear() const {
  // Curves still in the engine must land before the white does, or they would reappear on the
  // cleared picture.
  finishCurves();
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
  finishCurves();
  TCanvas& canvas = form->Canvas();
  canvas.Brush.setStyle(brushStyle);
  canvas.Brush.setColor(brushColor);
  canvas.Pen.setColor(penColor);
  const FrameMapping m = placement();
  const Interval& b1 = b.item(1);
  const Interval& b2 = b.item(2);
  // World y grows upwards, so b2.inf() gives the bottom row and b2.sup() the top one.
  canvas.Rectangle(m.columnPixel(b1.inf()), m.rowPixel(b2.inf()), m.columnPixel(b1.sup(), 1),
                   m.rowPixel(b2.sup(), -1));
}

void PlotFrame::drawPoint(double x, double y, TColor color, int radius) const {
  finishCurves();
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  const PixelArea a = placement().dot(x, y, radius);
  canvas.Ellipse(a.x1, a.y1, a.x2, a.y2);
}

void PlotFrame::drawSegment(double x1, double y1, double x2, double y2, TColor color,
                            TPenStyle penStyle, int penWidth) const {
  finishCurves();
  TCanvas& canvas = form->Canvas();
  canvas.Pen.setColor(color);
  canvas.Pen.setStyle(penStyle);
  canvas.Pen.setWidth(penWidth);
  const FrameMapping m = placement();
  canvas.MoveTo(m.columnPixel(x1), m.rowPixel(y1));
  canvas.LineTo(m.columnPixel(x2), m.rowPixel(y2));
  // The other methods set no pen width and count on 1; the style is left as penStyle.
  canvas.Pen.setWidth(1);
}

void PlotFrame::drawCurve(const CurveFamily& family, double c1, double c2, TColor color) const {
  if (curves_ && curves_->draws(family, color)) {
    curves_->add(c1, c2);
    return;
  }
  finishCurves();
  std::array<double, 256> values;
  const int samples = family.samples();
  for (int first = 0; first < samples; first += static_cast<int>(values.size())) {
    // The last block may be short: 600 samples are asked for as 256, 256 and 88.
    const int count = std::min(static_cast<int>(values.size()), samples - first);
    family.values(c1, c2, first, first + count, values.data());
    for (int i = 0; i < count; ++i) {
      const double y = values[static_cast<std::size_t>(i)];
      if (std::isfinite(y)) {  // a curve has no value where it is undefined
        drawPoint(family.time(first + i), y, color, 1);
      }
    }
  }
}

int PlotFrame::curveThreads(int requested) noexcept {
  return CurveOverlay::threadsFor(requested);
}

bool PlotFrame::drawCurves(const CurveFamily& family, TColor color, int threads,
                           const std::function<void()>& draw, const ThreadsShort& threadsShort) {
  const int wanted = curveThreads(threads);
  beginCurves(family, color, wanted);
  // Noted now, because endCurves drops the engine before the return.
  const bool batched = curves_ != nullptr;
  try {
    if (batched && curves_->threads() < wanted && threadsShort) {
      threadsShort(curves_->threads(), wanted, curves_->threadError());
    }
    draw();
  } catch (...) {  // the family may not outlive the call: its curves are dropped
    curves_.reset();
    throw;
  }
  endCurves();
  return batched;
}

void PlotFrame::beginCurves(const CurveFamily& family, TColor color, int threads) {
  // The frame holds one engine at a time. If draw itself calls drawCurves, the outer engine ends
  // here and the outer call's remaining curves go dot by dot.
  endCurves();
  std::optional<CurveOverlay> engine =
      CurveOverlay::open(form->Canvas(), placement(), family, color, threads);
  if (engine) {
    curves_ = std::make_shared<CurveOverlay>(std::move(*engine));
  }
}

void PlotFrame::endCurves() {
  // The reset gives up just this frame's share, so the curves are finished first, whatever copies
  // still hold the engine.
  finishCurves();
  curves_.reset();
}

void PlotFrame::finishCurves() const {
  if (curves_) {
    curves_->finish();
  }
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
    // The item pair is assigned anew in each round, so the widening by eps does not add up.
    work = inflate(work, eps);
    drawBox(work, color, color, bsSolid);
  }
  drawAxes();
}

void PlotFrame::drawMeasurementBars(const box& values, const box& times, TColor color,
                                    double eps) const {
  if (values.empty) {
    return;
  }
  finishCurves();
  TCanvas& canvas = form->Canvas();
  canvas.Brush.setStyle(bsSolid);
  canvas.Brush.setColor(color);
  canvas.Pen.setColor(color);
  const FrameMapping m = placement();
  for (int i = 1; i <= values.dim; ++i) {
    // Rows as drawBox maps the widened values; columns a fixed count.
    const Interval v = inflate(values.item(i), eps);
    // The half is an integer, 3 / 2 = 1: a time on column 100 gives a rectangle from 99 to 102.
    const int left = m.columnPixel(times.item(i).inf()) - kBarWidth / 2;
    canvas.Rectangle(left, m.rowPixel(v.inf()), left + kBarWidth, m.rowPixel(v.sup(), -1));
  }
  drawAxes();
}

// Both measurement methods call this last, so that the bars do not cover the axes.
void PlotFrame::drawAxes() const {
  drawSegment(xRange.inf(), 0, xRange.sup(), 0, clBlack, psSolid, 1);
  drawSegment(0, yRange.inf(), 0, yRange.sup(), clBlack, psSolid, 1);
}
