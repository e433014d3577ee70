#pragma once

#include <QImage>
#include <cstdint>
#include <utility>

#include "platform/Canvas.h"
#include "platform/RasterCanvas.h"

// Every call painted by a fresh RasterCanvas that gets this canvas's pen,
// brush and current position, so that nothing carries over from one call to
// the next: the reference that the raster canvas, which keeps its state,
// must match byte for byte, and in the benchmarks the cost of painting every
// dot on its own.
class PerCallCanvas final : public TCanvas {
 public:
  explicit PerCallCanvas(QImage image) noexcept : image_(std::move(image)) {}

  [[nodiscard]] const QImage& image() const noexcept { return image_; }

  void Rectangle(int x1, int y1, int x2, int y2) override {
    withFreshCanvas([&](RasterCanvas& c) { c.Rectangle(x1, y1, x2, y2); });
  }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    withFreshCanvas([&](RasterCanvas& c) { c.Ellipse(x1, y1, x2, y2); });
  }
  void MoveTo(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void LineTo(int x, int y) override {
    withFreshCanvas([&](RasterCanvas& c) {
      c.MoveTo(x_, y_);
      c.LineTo(x, y);
    });
    x_ = x;
    y_ = y;
  }

 private:
  template <typename Draw>
  void withFreshCanvas(Draw&& draw) {
    RasterCanvas c(std::move(image_));
    c.Brush.setColor(Brush.color());
    c.Brush.setStyle(Brush.style());
    c.Pen.setColor(Pen.color());
    c.Pen.setStyle(Pen.style());
    c.Pen.setWidth(Pen.width());
    draw(c);
    image_ = c.image();
  }

  QImage image_;
  int x_ = 0;
  int y_ = 0;
};

// The raster canvas behind a canvas that takes its calls one by one: the
// frame's per-call path, one Ellipse per curve sample, painted as it comes.
class PerCallRaster final : public TCanvas {
 public:
  explicit PerCallRaster(QImage image) : raster_(std::move(image)) {}

  [[nodiscard]] QImage image() const { return raster_.image(); }

  void Rectangle(int x1, int y1, int x2, int y2) override { raster_.Rectangle(x1, y1, x2, y2); }
  void Ellipse(int x1, int y1, int x2, int y2) override { raster_.Ellipse(x1, y1, x2, y2); }
  void MoveTo(int x, int y) override { raster_.MoveTo(x, y); }
  void LineTo(int x, int y) override { raster_.LineTo(x, y); }

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override {
    writeProperty(raster_, property, value);
  }

 private:
  RasterCanvas raster_;
};
