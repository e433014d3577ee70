#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Canvas.h"

// A rectangle of whole pixels: columns x..x+w-1, rows y..y+h-1.
struct PixelRect {
  int x;
  int y;
  int w;
  int h;
};

// Pixels of one drawing in the pen or in the brush.
struct PixelRun {
  PixelRect area;
  bool pen;
};
using PixelShape = std::vector<PixelRun>;

// The pixels of image painted toQRgb(pen) or toQRgb(brush), as rectangles:
// runs along each row, merged with the same run of the rows below.
[[nodiscard]] PixelShape pixelShape(const QImage& image, TColor pen, TColor brush);

// A canvas for vector formats: every drawing call becomes the solid pixel
// rectangles that the raster canvas paints for it, in painting order, clipped
// to the picture, so that a drawing rendered at 1:1 without antialiasing is
// the raster picture pixel for pixel. Rectangles are translated directly;
// the pixels of an Ellipse or a line come from the raster canvas itself
// (painted into a scratch image of the visible part, the rules being
// translation-invariant), so the two canvases cannot drift apart.
//
// Size: an Ellipse call is kept back while the pen and brush stay as they
// are and no other drawing call comes; within such a run only the last
// occurrence of each distinct call is painted, in the order of those last
// occurrences. Painting is opaque and each occurrence covers the same pixels
// with the same colours, so a later one hides an earlier one entirely: the
// picture is the same. The data view's curve dots, tens of millions of calls,
// come down to at most one per pixel position.
class VectorCanvas : public TCanvas {
 public:
  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  [[nodiscard]] int width() const noexcept { return width_; }
  [[nodiscard]] int height() const noexcept { return height_; }

 protected:
  VectorCanvas(int width, int height) noexcept;
  ~VectorCanvas() override = default;

  // One solid area, within the picture and not empty.
  virtual void fill(const PixelRect& area, TColor color) = 0;
  // Writes what is still kept back; call before reading the output.
  void flushPending();

 private:
  struct Call {
    int x1;
    int y1;
    int x2;
    int y2;
    friend bool operator==(const Call&, const Call&) = default;
  };
  struct CallHash {
    std::size_t operator()(const Call& c) const noexcept;
  };
  // The pen and brush that paint a drawing.
  struct Paint {
    TColor pen;
    TColor brush;
    int penWidth;
    friend bool operator==(const Paint&, const Paint&) = default;
  };
  [[nodiscard]] Paint paintNow() const noexcept;
  // Before anything that is not an Ellipse with the same pen and brush.
  void breakRuns();
  void paintEllipse(const Call& call, const Paint& paint);
  void fillClipped(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, TColor color);
  void fillShape(const PixelShape& shape, int dx, int dy, const Paint& paint);
  [[nodiscard]] const PixelShape& smallEllipse(int w, int h, int penWidth);

  int width_;
  int height_;
  int penX_ = 0;
  int penY_ = 0;
  // A repeat of it with the same paint paints nothing new.
  std::optional<std::pair<Call, Paint>> lastRectangle_;
  // The Ellipse calls kept back: each distinct call with its last occurrence.
  std::unordered_map<Call, std::uint64_t, CallHash> pending_;
  Paint pendingPaint_{};
  std::optional<Call> lastEllipse_;
  std::uint64_t ellipseSerial_ = 0;
  // Shapes of the small ellipses by width, height and pen width.
  std::map<std::tuple<int, int, int>, PixelShape> smallShapes_;
};
