#pragma once

#include <QPainter>

#include "vector/VectorCanvas.h"

// Paints the picture's areas as filled rectangles on a painter, one unit per
// pixel: on a PDF page from writePdf, where the painter's own vector output
// keeps every rectangle exact. The painter's rectangles are used rather than
// its ellipses and lines, whose geometry is the painter's and not the raster
// canvas's.
class PainterCanvas final : public VectorCanvas {
 public:
  // A picture of width x height at the painter's origin, first covered in
  // background.
  PainterCanvas(QPainter& painter, int width, int height, TColor background);

  // Paints what is kept back.
  void finish() { flushPending(); }

 protected:
  void fill(const PixelRect& area, TColor color) override;

 private:
  QPainter& painter_;
};
