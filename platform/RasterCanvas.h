#pragma once

#include <QImage>
#include <cstdint>
#include <functional>

#include "platform/Canvas.h"

// The image pixel of a colour: 0x00BBGGRR to opaque 0xFFRRGGBB.
[[nodiscard]] QRgb toQRgb(TColor color) noexcept;

// Paints into a QImage (Format_RGB32), without antialiasing, with the
// classic desktop canvas conventions: Rectangle(x1, y1, x2, y2) covers
// columns min..max-1 and rows min..max-1, its outer ring in the pen, the rest
// in the brush; Ellipse is inscribed in the same area; LineTo excludes its
// target pixel. Everything is clipped to the image. It also takes batches
// of Ellipse calls, painted in parts of the picture from several threads.
class RasterCanvas final : public TCanvas {
 public:
  // Draws into image; one that is not 32-bit RGB is left alone.
  explicit RasterCanvas(QImage image = QImage());

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  // The picture. A shallow copy: the canvas's next painting leaves it as it
  // is.
  [[nodiscard]] QImage image() const;
  // Draws into image from now on.
  void setImage(QImage image);

  // Called at the end of every 64th drawing call and of every batch: for a
  // window that shows the picture as it builds up, through image(). The hook
  // may draw too; its calls come after the one that called it.
  void setProgressHook(std::function<void()> hook);

  [[nodiscard]] bool paintsBatches() const override { return true; }
  [[nodiscard]] int batchWidth() const override;
  [[nodiscard]] int batchHeight() const override;
  void beginBatch() override;
  void paintEllipses(std::span<const PixelArea> calls, const PixelClip& clip) override;
  void endBatch() override;

 private:
  // What a batch paints with, taken by beginBatch.
  struct Batch {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int pen = 1;
    QRgb penRgb = 0;
    QRgb brushRgb = 0;
  };

  void progress();

  QImage image_;
  int penX_ = 0;
  int penY_ = 0;
  std::function<void()> progressHook_;
  unsigned callsSinceProgress_ = 0;
  Batch batch_;
};
