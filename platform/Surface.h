#pragma once

#include "platform/Canvas.h"

// What a plot frame draws on: a canvas and the size of the client area,
// both asked for afresh at every drawing call.
class DrawingSurface {
 public:
  [[nodiscard]] virtual TCanvas& Canvas() = 0;
  [[nodiscard]] virtual int ClientWidth() const = 0;
  [[nodiscard]] virtual int ClientHeight() const = 0;

 protected:
  DrawingSurface() = default;
  DrawingSurface(const DrawingSurface&) = default;
  DrawingSurface& operator=(const DrawingSurface&) = default;
  ~DrawingSurface() = default;
};

// A surface of a given size over any canvas: the tests' and the renderer's.
class OffscreenSurface final : public DrawingSurface {
 public:
  OffscreenSurface(TCanvas& canvas, int width, int height) noexcept
      : canvas_(canvas), width_(width), height_(height) {}

  [[nodiscard]] TCanvas& Canvas() override { return canvas_; }
  [[nodiscard]] int ClientWidth() const override { return width_; }
  [[nodiscard]] int ClientHeight() const override { return height_; }

  void resize(int width, int height) noexcept {
    width_ = width;
    height_ = height;
  }

 private:
  TCanvas& canvas_;
  int width_;
  int height_;
};
