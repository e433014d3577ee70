#pragma once

#include <QIODevice>
#include <string>
#include <string_view>

#include "vector/VectorCanvas.h"

// Writes the picture as SVG, one unit per pixel. The elements are written
// here rather than through Qt SVG's generator: the generator records the
// painter's shapes, whose outlines and ellipses follow the painter's own
// geometry, not the raster canvas's pixel rules; here every area is a
// whole-pixel rectangle, which any renderer fills exactly at 1:1. Areas of
// one colour that follow each other share one path element.
class SvgCanvas final : public VectorCanvas {
 public:
  // Where the picture goes: a document of its own, or a group placed at
  // (x, y) inside a document that the caller writes around it.
  struct Placement {
    bool standalone = true;
    int x = 0;
    int y = 0;
  };

  // A picture of width x height, first covered in background.
  SvgCanvas(QIODevice& device, int width, int height, TColor background, Placement placement);
  SvgCanvas(QIODevice& device, int width, int height, TColor background)
      : SvgCanvas(device, width, height, background, Placement{}) {}
  ~SvgCanvas() override;

  // Writes what is kept back and the closing tag. False when a write to the
  // device failed, now or before.
  [[nodiscard]] bool finish();

 protected:
  void fill(const PixelRect& area, TColor color) override;

 private:
  void closePath();
  void drain();

  QIODevice& device_;
  std::string buffer_;
  std::string_view closing_;
  bool ok_ = true;
  bool finished_ = false;
  bool pathOpen_ = false;
  TColor pathColor_ = 0;
  int pathAreas_ = 0;
};
