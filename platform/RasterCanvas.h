#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/Canvas.h"

// The image pixel of a colour: 0x00BBGGRR to opaque 0xFFRRGGBB.
[[nodiscard]] QRgb toQRgb(TColor color) noexcept;

// Paints into a QImage (Format_RGB32), without antialiasing, with the
// classic desktop canvas conventions: Rectangle(x1, y1, x2, y2) covers
// columns min..max-1 and rows min..max-1, its outer ring in the pen, the rest
// in the brush; Ellipse is inscribed in the same area; LineTo excludes its
// target pixel. Everything is clipped to the image.
//
// Ellipse calls are queued and painted in order, in one go, before anything
// else happens to the image: before any other drawing call, before a pen or
// brush setting changes, and when the image is read or replaced. A call that
// repeats the call just before it is painted once: painting is opaque and
// nothing came in between, so the second painting would rewrite the same
// pixels with the same values. The picture is therefore the one that
// painting each call as it comes would give, pixel for pixel.
class RasterCanvas final : public TCanvas {
 public:
  // Draws into image; one that is not 32-bit RGB is left alone.
  explicit RasterCanvas(QImage image = QImage());

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  // The picture with every call made so far painted. A shallow copy: the
  // canvas's next painting leaves it as it is.
  [[nodiscard]] QImage image();
  // Draws into image from now on; calls made so far went to the old one.
  void setImage(QImage image);

  // Called at the end of every 64th drawing call that the canvas gets out of
  // line (a full queue of Ellipse calls counts as one): for a window that
  // shows the picture as it builds up, through image(). The hook may draw
  // too; its calls come after the one that called it.
  void setProgressHook(std::function<void()> hook);

  // Ellipse calls painted so far; the others repeated the call before them.
  [[nodiscard]] std::int64_t paintedEllipses() const noexcept { return paintedEllipses_; }

 protected:
  void DrawEllipse(int x1, int y1, int x2, int y2) override;
  void settingChanging() override { paintQueue(); }

 private:
  // 16 KiB: stays in the first-level cache next to the drawing loop.
  static constexpr std::size_t kQueueLength = 1024;

  void paintQueue();
  void progress();

  QImage image_;
  std::array<QueuedEllipse, kQueueLength> queue_;  // only what was queued is read
  int penX_ = 0;
  int penY_ = 0;
  std::int64_t paintedEllipses_ = 0;
  std::function<void()> progressHook_;
  unsigned callsSinceProgress_ = 0;
};
