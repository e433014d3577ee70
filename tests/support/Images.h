#pragma once

// Comparing two raster pictures pixel by pixel.

#include <QImage>
#include <QString>
#include <string>

// "" when the images are equal, else how many pixels differ and the first.
inline std::string pixelDifference(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size() || actual.format() != expected.format()) {
    return "images of different size or format";
  }
  long long count = 0;
  std::string first;
  for (int y = 0; y < actual.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const auto* e = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      if (a[x] != e[x] && count++ == 0) {
        first = "first at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + QString::number(a[x], 16).toStdString() + ", expected " +
                QString::number(e[x], 16).toStdString();
      }
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}
