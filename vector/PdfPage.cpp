/*
 * Writes a single-page PDF and leaves its contents to the caller's draw function.
 */
#include "vector/PdfPage.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

bool writePdf(QIODevice& device, QSize size, const QString& title,
              const std::function<void(QPainter&)>& draw) {
  QPdfWriter writer(&device);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("sivia"));
  // 72 dots per inch: one device unit is one point.
  writer.setResolution(72);
  // Must precede begin(), which starts the page. ExactMatch stops Qt from choosing a nearby
  // standard paper size.
  writer.setPageLayout(
      QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  QPainter painter;
  // On failure draw is not called.
  if (!painter.begin(&writer)) {
    return false;
  }
  draw(painter);
  return painter.end();
}
