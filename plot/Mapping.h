#pragma once

#include <algorithm>
#include <cmath>

#include "interval/Interval.h"
#include "platform/Canvas.h"

// Where a plot frame puts world points for one client size, taken as a
// value: column sx*x + ox and row sy*y + oy from factors stored as floats
// where those place every point of the ranges within kFloatTolerance of its
// exact place, else the exact proportions of the ranges in double,
// (x - inf) / width of the range times the pixels, which stay within the
// pixels for every point of the ranges however small the width. A pixel is
// that value, plus any offset, truncated toward zero to a 32-bit int; beyond
// the int range it saturates to INT_MIN or INT_MAX, and NaN gives 0.
class FrameMapping {
 public:
  // How far from its exact pixel the float factors may place a point of the
  // ranges before the frame maps in double instead: 1/256 of a pixel, five
  // times the worst of the window's two frames at any size up to 8192 pixels,
  // so that they and every frame as close keep their pictures.
  static constexpr double kFloatTolerance = 1.0 / 256;

  FrameMapping(const Interval& xRange, const Interval& yRange, int width, int height) noexcept
      : width_(width),
        height_(height),
        xFrom_(xRange.inf()),
        xWidth_(xRange.width()),
        yTo_(yRange.sup()),
        yWidth_(yRange.width()) {
    const double w = width;
    sx_ = static_cast<float>(w / xRange.width());
    ox_ = static_cast<float>(-static_cast<double>(sx_) * xRange.inf());
    const double h = height;
    sy_ = static_cast<float>(h / -yRange.width());
    oy_ = static_cast<float>(-static_cast<double>(sy_) * yRange.sup());
    inFloat_ = (axisAtOnce(sx_, ox_, xRange.inf(), xRange.sup(), width) &&
                axisAtOnce(sy_, oy_, yRange.sup(), yRange.inf(), height)) ||
               (axisHolds(sx_, ox_, xRange.inf(), xRange.sup(), width) &&
                axisHolds(sy_, oy_, yRange.sup(), yRange.inf(), height));
  }

  // Whether the float factors place the points.
  [[nodiscard]] bool inFloat() const noexcept { return inFloat_; }

  // Before truncation.
  [[nodiscard]] double column(double x) const noexcept {
    return inFloat_ ? static_cast<double>(sx_) * x + ox_ : width_ * ((x - xFrom_) / xWidth_);
  }
  [[nodiscard]] double row(double y) const noexcept {
    return inFloat_ ? static_cast<double>(sy_) * y + oy_ : height_ * ((yTo_ - y) / yWidth_);
  }

  // row(y[i]) of each of the n values into q, the factors chosen once.
  void rows(const double* y, int n, double* q) const noexcept {
    if (inFloat_) {
      const double s = sy_;
      const double o = oy_;
      for (int i = 0; i < n; ++i) {
        q[i] = s * y[i] + o;
      }
    } else {
      for (int i = 0; i < n; ++i) {
        q[i] = height_ * ((yTo_ - y[i]) / yWidth_);
      }
    }
  }

  // Truncated, after the offset.
  [[nodiscard]] int columnPixel(double x, double offset = 0) const noexcept {
    return pixel(column(x) + offset);
  }
  [[nodiscard]] int rowPixel(double y, double offset = 0) const noexcept {
    return pixel(row(y) + offset);
  }

  // The Ellipse call of a dot of radius pixels around the world point.
  [[nodiscard]] PixelArea dot(double x, double y, int radius) const noexcept {
    const double p = column(x);
    const double q = row(y);
    const double r = radius;
    return {pixel(p - r), pixel(q - r), pixel(p + r), pixel(q + r)};
  }

  // The world point at the centre of a pixel: the inverse of column() and
  // row(), with the same factors, so that it is drawn in that pixel.
  [[nodiscard]] double xAt(int column) const noexcept {
    return inFloat_ ? (column + 0.5 - ox_) / static_cast<double>(sx_)
                    : xFrom_ + (column + 0.5) / width_ * xWidth_;
  }
  [[nodiscard]] double yAt(int row) const noexcept {
    return inFloat_ ? (row + 0.5 - oy_) / static_cast<double>(sy_)
                    : yTo_ - (row + 0.5) / height_ * yWidth_;
  }

  // Columns do not shrink as x grows.
  [[nodiscard]] bool columnsGrow() const noexcept { return inFloat_ ? sx_ >= 0 : xWidth_ >= 0; }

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
  // Whether column (row) s*v + o of one axis, from float factors, lies
  // within the tolerance of its exact place for every v from near (pixel 0)
  // to far (pixel n): the exact check, with fma at the ends.
  [[nodiscard]] static bool axisHolds(float s, float o, double near, double far, double n) noexcept;
  // A cheaper bound that most frames pass, inline since every drawing call
  // asks: the near end is off by the float rounding of the offset, at most
  // 2^-24 of it (2^-23 with the double product before it), the far end by
  // that and the scale's roundings, at most 3 * 2^-24 of the n pixels
  // (2^-22 here), and the drawing's own roundings as in axisHolds().
  [[nodiscard]] static bool axisAtOnce(float s, float o, double near, double far,
                                       double n) noexcept {
    const double sd = s;
    const double od = o;
    const double rounding =
        (std::fabs(sd) * std::max(std::fabs(near), std::fabs(far)) + std::fabs(od) + n + 1) *
        0x1p-51;
    return std::fabs(od) * 0x1p-23 + n * 0x1p-22 + rounding <= kFloatTolerance;
  }

  float sx_;
  float ox_;
  float sy_;
  float oy_;
  bool inFloat_;
  double width_;
  double height_;
  double xFrom_;
  double xWidth_;
  double yTo_;
  double yWidth_;
};
