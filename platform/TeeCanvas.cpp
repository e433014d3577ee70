#include "platform/TeeCanvas.h"

namespace {

// Through the setters, so each side sees the write as its own.
void forward(TCanvas& canvas, CanvasProperty property, std::int32_t value) {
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

}  // namespace

TeeCanvas::TeeCanvas(TCanvas& first, TCanvas& second) noexcept : first_(first), second_(second) {}

void TeeCanvas::propertyWritten(CanvasProperty property, std::int32_t value) {
  forward(first_, property, value);
  forward(second_, property, value);
}

void TeeCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  first_.Rectangle(x1, y1, x2, y2);
  second_.Rectangle(x1, y1, x2, y2);
}

void TeeCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  first_.Ellipse(x1, y1, x2, y2);
  second_.Ellipse(x1, y1, x2, y2);
}

void TeeCanvas::MoveTo(int x, int y) {
  first_.MoveTo(x, y);
  second_.MoveTo(x, y);
}

void TeeCanvas::LineTo(int x, int y) {
  first_.LineTo(x, y);
  second_.LineTo(x, y);
}
