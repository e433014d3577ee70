#pragma once

#include "platform/Canvas.h"

// What a plot frame draws on: a canvas and the size of the client area,
// both read afresh at every drawing call. They are plain fields that the
// surface keeps current, not virtual calls: the data view reads them once
// per curve sample.
class DrawingSurface {
 public:
  [[nodiscard]] TCanvas& Canvas() const noexcept { return *canvas_; }
  [[nodiscard]] int ClientWidth() const noexcept { return clientWidth_; }
  [[nodiscard]] int ClientHeight() const noexcept { return clientHeight_; }

 protected:
  // Only the address of canvas is kept: it may still be under construction.
  DrawingSurface(TCanvas& canvas, int clientWidth, int clientHeight) noexcept
      : canvas_(&canvas), clientWidth_(clientWidth), clientHeight_(clientHeight) {}
  DrawingSurface(const DrawingSurface&) = default;
  DrawingSurface& operator=(const DrawingSurface&) = default;
  ~DrawingSurface() = default;

  void setClientSize(int width, int height) noexcept {
    clientWidth_ = width;
    clientHeight_ = height;
  }

 private:
  TCanvas* canvas_;
  int clientWidth_;
  int clientHeight_;
};

// A surface of a given size over any canvas: the tests' and the renderer's.
class OffscreenSurface final : public DrawingSurface {
 public:
  OffscreenSurface(TCanvas& canvas, int width, int height) noexcept
      : DrawingSurface(canvas, width, height) {}

  void resize(int width, int height) noexcept { setClientSize(width, height); }
};
