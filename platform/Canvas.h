#pragma once

#include <cstdint>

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
  TBrush(TCanvas& owner, bool observed) noexcept : owner_(owner), observed_(observed) {}

  TCanvas& owner_;
  bool observed_;  // the owner's, kept here to save a load on every write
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
  TPen(TCanvas& owner, bool observed) noexcept : owner_(owner), observed_(observed) {}

  TCanvas& owner_;
  bool observed_;  // the owner's, kept here to save a load on every write
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  int width_ = 1;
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
  // The ellipse inscribed in the area that Rectangle would cover. The data
  // view makes tens of millions of these calls, one per curve sample, so a
  // canvas may have them queued right here, inline, and paint them later in
  // order; the others get each call in DrawEllipse.
  void Ellipse(int x1, int y1, int x2, int y2) {
    if (queueNext_ == queueEnd_) {
      DrawEllipse(x1, y1, x2, y2);
      return;
    }
    *queueNext_++ = QueuedEllipse{x1, y1, x2, y2};
  }
  // Sets the current position.
  virtual void MoveTo(int x, int y) = 0;
  // A line with the pen from the current position to (x, y), which becomes
  // the current position.
  virtual void LineTo(int x, int y) = 0;

 protected:
  // A canvas that wants to see every pen and brush write (even of the value
  // already set) passes true and overrides propertyWritten; the others pay
  // nothing for it.
  explicit TCanvas(bool observesWrites = false) noexcept
      : Brush(*this, observesWrites), Pen(*this, observesWrites) {}
  virtual void propertyWritten(CanvasProperty /*property*/, std::int32_t /*value*/) {}
  // Called just before a pen or brush setting takes a different value.
  virtual void settingChanging() {}
  // An Ellipse call that no queue took.
  virtual void DrawEllipse(int x1, int y1, int x2, int y2) = 0;

  // An Ellipse call as queued.
  struct QueuedEllipse {
    int x1;
    int y1;
    int x2;
    int y2;
  };
  // Queues the Ellipse calls that follow into next, up to end; when the
  // queue is full (or next == end from the start, as on a canvas that never
  // queues) calls go to DrawEllipse again. A queuing canvas paints what it
  // queued before it does anything else.
  void setEllipseQueue(QueuedEllipse* next, QueuedEllipse* end) noexcept {
    queueNext_ = next;
    queueEnd_ = end;
  }
  // One past the last call queued.
  [[nodiscard]] QueuedEllipse* ellipseQueueEnd() const noexcept { return queueNext_; }

 private:
  friend class TBrush;
  friend class TPen;

  QueuedEllipse* queueNext_ = nullptr;
  QueuedEllipse* queueEnd_ = nullptr;
};

inline void TBrush::setColor(TColor color) {
  if (color != color_) {
    owner_.settingChanging();
    color_ = color;
  }
  if (observed_) {
    owner_.propertyWritten(CanvasProperty::BrushColor, color);
  }
}
inline void TBrush::setStyle(TBrushStyle style) {
  if (style != style_) {
    owner_.settingChanging();
    style_ = style;
  }
  if (observed_) {
    owner_.propertyWritten(CanvasProperty::BrushStyle, style);
  }
}
inline void TPen::setColor(TColor color) {
  if (color != color_) {
    owner_.settingChanging();
    color_ = color;
  }
  if (observed_) {
    owner_.propertyWritten(CanvasProperty::PenColor, color);
  }
}
inline void TPen::setStyle(TPenStyle style) {
  if (style != style_) {
    owner_.settingChanging();
    style_ = style;
  }
  if (observed_) {
    owner_.propertyWritten(CanvasProperty::PenStyle, style);
  }
}
inline void TPen::setWidth(int width) {
  if (width != width_) {
    owner_.settingChanging();
    width_ = width;
  }
  if (observed_) {
    owner_.propertyWritten(CanvasProperty::PenWidth, width);
  }
}
