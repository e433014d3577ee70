#pragma once

#include <QImage>

#include "platform/Canvas.h"

// The image pixel of a colour: 0x00BBGGRR to opaque 0xFFRRGGBB.
[[nodiscard]] QRgb toQRgb(TColor color) noexcept;

// Paints into a QImage (Format_RGB32), without antialiasing, with the
// classic desktop canvas conventions: Rectangle(x1, y1, x2, y2) covers
// columns min..max-1 and rows min..max-1, its outer ring in the pen, the rest
// in the brush; Ellipse is inscribed in the same area; LineTo excludes its
// target pixel. Everything is clipped to the image.
class RasterCanvas final : public TCanvas {
 public:
  // Draws into image, which must outlive the canvas; the image may be
  // replaced or resized between calls (it is read afresh at every call).
  // An image that is not 32-bit RGB is left alone.
  explicit RasterCanvas(QImage& image);

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  [[nodiscard]] QImage& image() noexcept { return *image_; }
  // Ellipse calls painted so far; the others repeated the call before them.
  [[nodiscard]] std::int64_t paintedEllipses() const noexcept { return paintedEllipses_; }

 private:
  // The previous drawing call when it was an Ellipse, with everything its
  // pixels depend on. Repeating it would paint the same pixels the same
  // colours, so it is dropped; the image's cache key changes whenever the
  // image is written, replaced or resized through QImage.
  struct LastEllipse {
    int x1;
    int y1;
    int x2;
    int y2;
    TColor pen;
    TColor brush;
    int penWidth;
    qint64 imageKey;
    bool operator==(const LastEllipse&) const = default;
  };

  // Ellipse once it is known not to repeat the previous call: kept out of
  // line so that the check for a repeat, made for every dot, stays short.
  void paintEllipse(int x1, int y1, int x2, int y2);

  QImage* image_;
  int penX_ = 0;
  int penY_ = 0;
  LastEllipse lastEllipse_{};
  bool haveLastEllipse_ = false;
  std::int64_t paintedEllipses_ = 0;
};
