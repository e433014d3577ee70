#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "platform/Colors.h"
#include "platform/EllipseBatch.h"
#include "platform/Surface.h"

// Ties the world rectangle xRange x yRange to a surface's client area (world
// y upwards) and draws on its canvas. The pixel mapping is computed afresh
// from the current client size at every call, with float factors where they
// place every point as the exact mapping would (in double elsewhere) and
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
    Mapping m{};
    const double w = width;
    m.sx = static_cast<float>(w / xRange.width());
    m.ox = static_cast<float>(-static_cast<double>(m.sx) * xRange.inf());
    const double h = height;
    m.sy = static_cast<float>(h / -yRange.width());
    m.oy = static_cast<float>(-static_cast<double>(m.sy) * yRange.sup());
    return m;
  }

  // How far from its exact pixel the float factors may place a point of the
  // ranges before the frame maps in double instead: 1/256 of a pixel, five
  // times the worst of the window's two frames at any size up to 8192 pixels,
  // so that they and every frame as close keep their pictures.
  static constexpr double kFloatTolerance = 1.0 / 256;

  // Whether mapping(width, height) places every point of the ranges within
  // kFloatTolerance of its exact place, the roundings of the drawing's own
  // double arithmetic included. False for a range far from 0 for its width
  // (a column lost to the float offset's rounding) and for factors that
  // overflow a float.
  [[nodiscard]] bool keepsFloatMapping(int width, int height) const noexcept;

  // Where the primitives put world points for one client size: the float
  // mapping where it holds, else the exact proportions of the ranges in
  // double, (x - inf) / width of the range times the pixels, which stay
  // within the pixels for every point of the ranges however small the width.
  class Placement {
   public:
    Placement(const PlotFrame& frame, int width, int height) noexcept
        : m_(frame.mapping(width, height)),
          inFloat_(frame.holdsAtOnce(m_, width, height) || frame.holds(m_, width, height)),
          width_(width),
          height_(height),
          xFrom_(frame.xRange.inf()),
          xWidth_(frame.xRange.width()),
          yTo_(frame.yRange.sup()),
          yWidth_(frame.yRange.width()) {}

    [[nodiscard]] bool inFloat() const noexcept { return inFloat_; }
    [[nodiscard]] double column(double x) const noexcept {
      return inFloat_ ? static_cast<double>(m_.sx) * x + m_.ox : width_ * ((x - xFrom_) / xWidth_);
    }
    [[nodiscard]] double row(double y) const noexcept {
      return inFloat_ ? static_cast<double>(m_.sy) * y + m_.oy : height_ * ((yTo_ - y) / yWidth_);
    }
    // The Ellipse call of drawPoint.
    [[nodiscard]] PixelArea pointArea(double x, double y, int radius) const noexcept {
      const double p = column(x);
      const double q = row(y);
      const double r = radius;
      return {pixel(p - r), pixel(q - r), pixel(p + r), pixel(q + r)};
    }

   private:
    Mapping m_;
    bool inFloat_;
    double width_;
    double height_;
    double xFrom_;
    double xWidth_;
    double yTo_;
    double yWidth_;
  };
  [[nodiscard]] Placement placement(int width, int height) const noexcept {
    return {*this, width, height};
  }

  // The Ellipse call of drawPoint for the world point under the float
  // mapping.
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
  // The exact check of keepsFloatMapping, with fma at the ends of the ranges.
  [[nodiscard]] bool holds(const Mapping& m, int width, int height) const noexcept;
  // A cheaper bound that most frames pass, inline since every drawing call
  // asks: the near end is off by the float rounding of the offset, at most
  // 2^-24 of it (2^-23 with the double product before it), the far end by
  // that and the scale's roundings, at most 3 * 2^-24 of the n pixels
  // (2^-22 here), and the drawing's own roundings as in holds().
  [[nodiscard]] bool holdsAtOnce(const Mapping& m, int width, int height) const noexcept {
    return axisAtOnce(m.sx, m.ox, xRange.inf(), xRange.sup(), width) &&
           axisAtOnce(m.sy, m.oy, yRange.sup(), yRange.inf(), height);
  }
  [[nodiscard]] static bool axisAtOnce(float s, float o, double near, double far,
                                       double n) noexcept {
    const double sd = s;
    const double od = o;
    const double rounding =
        (std::fabs(sd) * std::max(std::fabs(near), std::fabs(far)) + std::fabs(od) + n + 1) *
        0x1p-51;
    return std::fabs(od) * 0x1p-23 + n * 0x1p-22 + rounding <= kFloatTolerance;
  }
  [[nodiscard]] Placement placement() const {
    return placement(form->ClientWidth(), form->ClientHeight());
  }
};
