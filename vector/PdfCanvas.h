#pragma once

#include <QIODevice>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>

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

// One PDF page of size points (one point per pixel) on device, painted by
// draw. The document carries title and no date, so equal pages make equal
// files. False when the device could not be written.
[[nodiscard]] bool writePdf(QIODevice& device, QSize size, const QString& title,
                            const std::function<void(QPainter&)>& draw);
