/*
 * Paints a VectorCanvas picture through a QPainter, one filled rectangle per area, starting with
 * the background.
 */
#include "vector/PainterCanvas.h"

#include <QColor>

#include "platform/RasterCanvas.h"

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, TColor background)
    : VectorCanvas(width, height), painter_(painter) {
  // The base and painter_ are ready by now, so the virtual call reaches this class's fill.
  fill({0, 0, width, height}, background);
}

void PainterCanvas::fill(const PixelRect& area, TColor color) {
  painter_.fillRect(QRect(area.x, area.y, area.w, area.h), QColor::fromRgb(toQRgb(color)));
}
