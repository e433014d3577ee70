#pragma once

// Comparing pictures across formats: SVG rendered at 1:1 without
// antialiasing, PDF pages through poppler's tools, pixel agreement.

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <optional>
#include <string>

#include "support/PdfDate.h"

namespace pictures {

// What no canvas paints: a pixel left so shows through.
inline constexpr QRgb kUnpainted = 0xFFFF00FF;

// Well-formed XML, or the reader's complaint.
inline std::string xmlProblem(const QByteArray& xml) {
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    reader.readNext();
  }
  return reader.hasError() ? reader.errorString().toStdString() + " at line " +
                                 std::to_string(reader.lineNumber())
                           : std::string();
}

inline QImage renderSvg(const QByteArray& svg, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(kUnpainted);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) {
    return {};
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  return image;
}

struct Agreement {
  qint64 equal = 0;
  qint64 total = 0;
  std::string firstDifference;
};

inline std::string hex(QRgb c) {
  return QString::number(c, 16).toStdString();
}

// actual's pixels from (dx, dy) on against all of expected; a picture too
// small to hold them agrees on none.
inline Agreement compare(const QImage& expected, const QImage& actual, int dx = 0, int dy = 0) {
  Agreement agreement;
  if (actual.width() < expected.width() + dx || actual.height() < expected.height() + dy) {
    agreement.total = qint64{expected.width()} * expected.height();
    agreement.firstDifference = "too small";
    return agreement;
  }
  const QImage a = expected.convertToFormat(QImage::Format_RGB32);
  const QImage b = actual.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      ++agreement.total;
      if (a.pixel(x, y) == b.pixel(x + dx, y + dy)) {
        ++agreement.equal;
      } else if (agreement.firstDifference.empty()) {
        agreement.firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                    "): expected " + hex(a.pixel(x, y)) + ", got " +
                                    hex(b.pixel(x + dx, y + dy));
      }
    }
  }
  return agreement;
}

// A poppler tool's standard output; nothing when it is missing or fails.
inline std::optional<QString> popplerOutput(const char* tool, const QStringList& args) {
  const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (program.isEmpty()) {
    return std::nullopt;
  }
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool havePoppler() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

}  // namespace pictures
