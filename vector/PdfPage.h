#pragma once

#include <QIODevice>
#include <QPainter>
#include <QSize>
#include <QString>
#include <functional>

// One PDF page of size points (one point per pixel) on device, painted by
// draw. The document carries title and no date, so equal pages make equal
// files. False when the device could not be written.
[[nodiscard]] bool writePdf(QIODevice& device, QSize size, const QString& title,
                            const std::function<void(QPainter&)>& draw);
