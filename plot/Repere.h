#pragma once

#include <climits>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "platform/Colors.h"
#include "platform/EllipseBatch.h"
#include "platform/Surface.h"

// Ties the world rectangle xRange x yRange to a surface's client area (world
// y upwards) and draws on its canvas. The pixel mapping is computed afresh
// from the current client size at every call, with float factors and
// truncation toward zero, so a frame stays right when the surface is resized.
class PlotFrame {
 public:
  // Both ranges the point 0, no surface: never drawn with.
  PlotFrame() noexcept = default;
  // x and y bounds each put in order by hull construction.
  PlotFrame(DrawingSurface& form, double x1, double x2, double y1, double y2) noexcept;

  // Paints the whole client area white (brush and pen white).
  void clear() const;
  // Components 1 (horizontal) and 2 (vertical) as a rectangle; a box flagged
  // empty draws nothing and changes no setting.
  void drawBox(const box& b, TColor brushColor, TColor penColor, TBrushStyle brushStyle) const;
  // A circle of radius pixels around the world point, filled with whatever
  // brush the canvas holds.
  void drawPoint(double x, double y, TColor color, int radius) const;
  // The world segment; the pen width is 1 again afterwards.
  void drawSegment(double x1, double y1, double x2, double y2, TColor color, TPenStyle penStyle,
                   int penWidth) const;
  // Every measurement as a solid rectangle (times widened by eps, values
  // widened by eps), then both axes in black through the world origin. A
  // values box flagged empty draws nothing.
  void drawMeasurements(const box& values, const box& times, TColor color, double eps) const;

  // The mapping for a client area of width x height pixels: column sx*x + ox
  // and row sy*y + oy, from factors stored as floats.
  struct Mapping {
    float sx;
    float ox;
    float sy;
    float oy;
  };
  [[nodiscard]] Mapping mapping(int width, int height) const noexcept {
    return mappingOf(xRange, yRange, width, height);
  }
  // The mapping of a frame over x and y, without the frame.
  [[nodiscard]] static Mapping mappingOf(const Interval& x, const Interval& y, int width,
                                         int height) noexcept {
    Mapping m{};
    const double w = width;
    m.sx = static_cast<float>(w / x.width());
    m.ox = static_cast<float>(-static_cast<double>(m.sx) * x.inf());
    const double h = height;
    m.sy = static_cast<float>(h / -y.width());
    m.oy = static_cast<float>(-static_cast<double>(m.sy) * y.sup());
    return m;
  }

  // The world point at the centre of a pixel: the inverse of the mapping,
  // through the same float factors, so that it maps back into that pixel.
  struct WorldPoint {
    double x;
    double y;
  };
  [[nodiscard]] static WorldPoint worldOf(const Mapping& m, int column, int row) noexcept {
    return {(column + 0.5 - m.ox) / static_cast<double>(m.sx),
            (row + 0.5 - m.oy) / static_cast<double>(m.sy)};
  }

  // The Ellipse call of drawPoint for the world point under the mapping.
  [[nodiscard]] static PixelArea pointArea(const Mapping& m, double x, double y,
                                           int radius) noexcept {
    const double p = static_cast<double>(m.sx) * x + m.ox;
    const double q = static_cast<double>(m.sy) * y + m.oy;
    const double r = radius;
    return {pixel(p - r), pixel(q - r), pixel(p + r), pixel(q + r)};
  }

  // Truncation toward zero to a 32-bit int; beyond the int range it
  // saturates to INT_MIN or INT_MAX, and NaN gives 0.
  [[nodiscard]] static int pixel(double v) noexcept {
    if (v > -2147483649.0 && v < 2147483648.0) {
      return static_cast<int>(v);
    }
    return v > 0 ? INT_MAX : v < 0 ? INT_MIN : 0;
  }

  Interval yRange;
  Interval xRange;
  DrawingSurface* form = nullptr;

 private:
  [[nodiscard]] Mapping mapping() const {
    return mapping(form->ClientWidth(), form->ClientHeight());
  }
};
