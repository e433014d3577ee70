/*
 * Writes a one-page PDF at one point per pixel, and paints picture areas on a painter as plain
 * filled rectangles. The caller's draw function connects the two by putting a canvas on the
 * painter it receives.
 */
#include "vector/PdfCanvas.h"

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "platform/RasterCanvas.h"

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, TColor background)
    : VectorCanvas(width, height), painter_(painter) {
  fill({0, 0, width, height}, background);
}

void PainterCanvas::fill(const PixelRect& area, TColor color) {
  painter_.fillRect(QRect(area.x, area.y, area.w, area.h), QColor::fromRgb(toQRgb(color)));
}

bool writePdf(QIODevice& device, QSize size, const QString& title,
              const std::function<void(QPainter&)>& draw) {
  QPdfWriter writer(&device);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("sivia"));
  // 72 dots per inch: one device unit is one point.
  writer.setResolution(72);
  // Set before begin(), which starts the page. ExactMatch keeps the given size instead of a
  // standard paper close to it.
  writer.setPageLayout(
      QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  if (!painter.begin(&writer)) {
    return false;
  }
  draw(painter);
  return painter.end();
}
