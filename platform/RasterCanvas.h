#pragma once

#include <QImage>

#include "platform/Canvas.h"

// Paints into a QImage (Format_RGB32), without antialiasing, with the
// classic desktop canvas conventions: Rectangle(x1, y1, x2, y2) covers
// columns min..max-1 and rows min..max-1, its outer ring in the pen, the rest
// in the brush; Ellipse is inscribed in the same area; LineTo excludes its
// target pixel. Everything is clipped to the image.
class RasterCanvas final : public TCanvas {
 public:
  // Draws into image, which must outlive the canvas; the image may be
  // replaced or resized between calls (it is read afresh at every call).
  explicit RasterCanvas(QImage& image);

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  [[nodiscard]] QImage& image() noexcept { return *image_; }

 private:
  QImage* image_;
  int penX_ = 0;
  int penY_ = 0;
};
