#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace pictures {

// The PDF without its creation date, the one thing that differs between
// two writings of the same page.
inline QByteArray withoutCreationDate(QByteArray pdf) {
  static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9Z+'\\-]*\\)"));
  QString text = QString::fromLatin1(pdf);
  text.replace(date, QStringLiteral("/CreationDate ()"));
  return text.toLatin1();
}

}  // namespace pictures
