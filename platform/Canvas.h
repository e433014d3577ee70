#pragma once

#include <cstdint>
#include <span>

#include "platform/Colors.h"

class TCanvas;

// Which pen or brush setting a write touched.
enum class CanvasProperty : std::uint8_t { BrushColor, BrushStyle, PenColor, PenStyle, PenWidth };

// Fill of the following Rectangle and Ellipse calls. Settings persist.
class TBrush {
 public:
  TBrush(const TBrush&) = delete;
  TBrush& operator=(const TBrush&) = delete;

  void setColor(TColor color);
  void setStyle(TBrushStyle style);
  [[nodiscard]] TColor color() const noexcept { return color_; }
  [[nodiscard]] TBrushStyle style() const noexcept { return style_; }

 private:
  friend class TCanvas;
  explicit TBrush(TCanvas& owner) noexcept : owner_(owner) {}

  TCanvas& owner_;
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

// Outline of Rectangle and Ellipse, and the line of LineTo. Settings persist.
class TPen {
 public:
  TPen(const TPen&) = delete;
  TPen& operator=(const TPen&) = delete;

  void setColor(TColor color);
  void setStyle(TPenStyle style);
  void setWidth(int width);
  [[nodiscard]] TColor color() const noexcept { return color_; }
  [[nodiscard]] TPenStyle style() const noexcept { return style_; }
  [[nodiscard]] int width() const noexcept { return width_; }

 private:
  friend class TCanvas;
  explicit TPen(TCanvas& owner) noexcept : owner_(owner) {}

  TCanvas& owner_;
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
};

// The corners of an Ellipse or Rectangle call, in pixels.
struct PixelArea {
  int x1;
  int y1;
  int x2;
  int y2;
  friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

// Columns left..right-1 and rows top..bottom-1 of a picture.
struct PixelClip {
  int left;
  int top;
  int right;
  int bottom;
};

// The drawing seam: a canvas with a brush and a pen and four pixel
// operations on 32-bit int coordinates (origin top left, y downwards).
// A new canvas has a solid white brush and a solid black pen of width 1.
class TCanvas {
 public:
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  virtual ~TCanvas() = default;

  TBrush Brush;
  TPen Pen;

  // The area spanned by the two corners, in either order: outline with the
  // pen, interior with the brush.
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
  // The ellipse inscribed in the area that Rectangle would cover.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // Sets the current position.
  virtual void MoveTo(int x, int y) = 0;
  // A line with the pen from the current position to (x, y), which becomes
  // the current position.
  virtual void LineTo(int x, int y) = 0;

  // Batches of Ellipse calls, for a canvas that can paint them in parts of
  // the picture on several threads, pixel for pixel as one call after the
  // other would (the raster canvas); a canvas that takes its calls one by
  // one keeps the defaults and is never given a batch.
  //
  // A batch: beginBatch, then paintEllipses from any threads, at the same
  // time only for disjoint clips, then endBatch once they have all
  // returned. beginBatch and endBatch run on the canvas's own thread, and
  // nothing else touches the canvas from beginBatch to endBatch.
  [[nodiscard]] virtual bool paintsBatches() const { return false; }
  // The picture's size in pixels: calls outside it paint nothing.
  [[nodiscard]] virtual int batchWidth() const { return 0; }
  [[nodiscard]] virtual int batchHeight() const { return 0; }
  // Takes the pen and brush now in force for the whole batch.
  virtual void beginBatch() {}
  // Paints the calls in order as Ellipse would, but only their pixels in
  // the clip.
  virtual void paintEllipses(std::span<const PixelArea> /*calls*/, const PixelClip& /*clip*/) {}
  // Counts as one drawing call of the canvas.
  virtual void endBatch() {}

 protected:
  TCanvas() noexcept : Brush(*this), Pen(*this) {}

  // After every pen or brush write, also of the value already set: for a
  // canvas that records or forwards the writes.
  virtual void propertyWritten(CanvasProperty /*property*/, std::int32_t /*value*/) {}

 private:
  friend class TBrush;
  friend class TPen;
};

inline void TBrush::setColor(TColor color) {
  color_ = color;
  owner_.propertyWritten(CanvasProperty::BrushColor, color);
}
inline void TBrush::setStyle(TBrushStyle style) {
  style_ = style;
  owner_.propertyWritten(CanvasProperty::BrushStyle, style);
}
inline void TPen::setColor(TColor color) {
  color_ = color;
  owner_.propertyWritten(CanvasProperty::PenColor, color);
}
inline void TPen::setStyle(TPenStyle style) {
  style_ = style;
  owner_.propertyWritten(CanvasProperty::PenStyle, style);
}
inline void TPen::setWidth(int width) {
  width_ = width;
  owner_.propertyWritten(CanvasProperty::PenWidth, width);
}

// Makes on canvas, through its own setters, the write that another canvas
// reported: how a canvas passes its settings on to the ones it drives.
inline void writeProperty(TCanvas& canvas, CanvasProperty property, std::int32_t value) {
  switch (property) {
    case CanvasProperty::BrushColor:
      canvas.Brush.setColor(value);
      break;
    case CanvasProperty::BrushStyle:
      canvas.Brush.setStyle(static_cast<TBrushStyle>(value));
      break;
    case CanvasProperty::PenColor:
      canvas.Pen.setColor(value);
      break;
    case CanvasProperty::PenStyle:
      canvas.Pen.setStyle(static_cast<TPenStyle>(value));
      break;
    case CanvasProperty::PenWidth:
      canvas.Pen.setWidth(value);
      break;
  }
}
