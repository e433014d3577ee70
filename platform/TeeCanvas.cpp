/*
 * Passes each call to the first canvas and then to the second before returning. Both are held by
 * reference, so they must outlive the tee.
 */
#include "platform/TeeCanvas.h"

TeeCanvas::TeeCanvas(TCanvas& first, TCanvas& second) noexcept : first_(first), second_(second) {}

void TeeCanvas::propertyWritten(CanvasProperty property, std::int32_t value) {
  // Through the setters, so each side sees the write as its own.
  writeProperty(first_, property, value);
  writeProperty(second_, property, value);
}

void TeeCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // An exception here keeps the call from the second canvas.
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
