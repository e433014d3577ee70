#pragma once

#include "interval/Interval.h"
#include "platform/Canvas.h"

// A plot frame's world-to-pixel mapping for one client size, taken as a
// value: column sx*x + ox and row sy*y + oy from factors stored as floats,
// any offset added to that, and the sum truncated toward zero to a 32-bit
// int; beyond the int range it saturates to INT_MIN or INT_MAX, and NaN
// gives 0.
class FrameMapping {
 public:
  FrameMapping(const Interval& xRange, const Interval& yRange, int width, int height) noexcept {
    const double w = width;
    sx_ = static_cast<float>(w / xRange.width());
    ox_ = static_cast<float>(-static_cast<double>(sx_) * xRange.inf());
    const double h = height;
    sy_ = static_cast<float>(h / -yRange.width());
    oy_ = static_cast<float>(-static_cast<double>(sy_) * yRange.sup());
  }

  // Before truncation.
  [[nodiscard]] double columnAt(double x) const noexcept {
    return static_cast<double>(sx_) * x + ox_;
  }
  [[nodiscard]] double rowAt(double y) const noexcept { return static_cast<double>(sy_) * y + oy_; }

  [[nodiscard]] int column(double x, double offset = 0) const noexcept {
    return pixel(columnAt(x) + offset);
  }
  [[nodiscard]] int row(double y, double offset = 0) const noexcept {
    return pixel(rowAt(y) + offset);
  }

  // The Ellipse call of a dot of radius pixels around the world point.
  [[nodiscard]] PixelArea dot(double x, double y, int radius) const noexcept {
    const double p = columnAt(x);
    const double q = rowAt(y);
    const double r = radius;
    return {pixel(p - r), pixel(q - r), pixel(p + r), pixel(q + r)};
  }

  // Columns do not shrink as x grows.
  [[nodiscard]] bool columnsGrow() const noexcept { return sx_ >= 0; }

  // The truncation, saturating.
  [[nodiscard]] static int pixel(double v) noexcept {
    if (fitsInt(v)) {
      return static_cast<int>(v);
    }
    return v > 0 ? 2147483647 : v < 0 ? -2147483647 - 1 : 0;
  }
  // Whether plain truncation of v is defined (and so equals pixel(v)).
  [[nodiscard]] static bool fitsInt(double v) noexcept {
    return v > -2147483649.0 && v < 2147483648.0;
  }

 private:
  float sx_;
  float ox_;
  float sy_;
  float oy_;
};
