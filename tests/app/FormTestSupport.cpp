/*
 * Support for tests that drive the real window and compare what it shows with pictures drawn
 * separately. The describe functions and the screenshot check return an empty string on success
 * and otherwise a text naming the first mismatch, so a test can assert on emptiness and print the
 * rest. ShownForm brings up the window under an ErrorRecorder, the click helpers then act on it,
 * and referencePicture draws the same scenario without a window.
 */
#include "FormTestSupport.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <utility>

#include "estimator/Scenarios.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"

// TColor holds red in its lowest byte and blue in the third, so 0x0000FF becomes pure red; qRgb
// makes the result opaque.
QRgb toRgb(TColor color) {
  return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QImage referencePicture(View view, int q, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(toRgb(clBtnFace));
  RasterCanvas canvas(std::move(image));
  OffscreenSurface surface(canvas, size.width(), size.height());
  runView(surface, requestFor(view, q));
  return canvas.image();
}

QString describeDifference(const QImage& actual, const QImage& expected) {
  // Sizes must match first, since the loops read both images at coordinates bounded by the actual
  // one.
  if (actual.size() != expected.size()) {
    return QStringLiteral("size %1x%2, expected %3x%4")
        .arg(actual.width())
        .arg(actual.height())
        .arg(expected.width())
        .arg(expected.height());
  }
  QString first;
  int differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      // Forcing the alpha byte to 0xFF leaves only the colour channels to count as a difference.
      const QRgb a = actual.pixel(x, y) | 0xFF000000;
      const QRgb e = expected.pixel(x, y) | 0xFF000000;
      if (a != e) {
        if (differing++ == 0) {
          first = QStringLiteral("pixel (%1, %2) is %3, expected %4")
                      .arg(x)
                      .arg(y)
                      .arg(QColor(a).name(), QColor(e).name());
        }
      }
    }
  }
  return differing == 0 ? QString()
                        : QStringLiteral("%1; %2 pixels differ").arg(first).arg(differing);
}

QString describeNotUniform(const QImage& image, const QRect& area, QRgb color) {
  // QRect's bottom and right are the last row and column inside it, hence <=; an empty area runs
  // no iteration and passes.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y) | 0xFF000000;
      if (p != (color | 0xFF000000)) {
        return QStringLiteral("pixel (%1, %2) is %3, expected %4")
            .arg(x)
            .arg(y)
            .arg(QColor(p).name(), QColor(color).name());
      }
    }
  }
  return {};
}

// Each lambda holds its own shared pointer to its list, and the setters' results are kept for the
// destructor to put back.
ErrorRecorder::ErrorRecorder()
    : previous_(setErrorReporter(
          [messages = messages_](const QString& message) { messages->append(message); })),
      previousInformation_(setInformationReporter(
          [information = information_](const QString& message) { information->append(message); })) {
}

ErrorRecorder::~ErrorRecorder() {
  setErrorReporter(std::move(previous_));
  setInformationReporter(std::move(previousInformation_));
}

ShownForm::ShownForm() {
  form_.show();
  if (!QTest::qWaitForWindowExposed(&form_)) {
    qWarning("the window was not exposed");
  }
}

void clickFreeArea(TForm1& form) {
  QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(20, 20));
}

void runView(TForm1& form, View view, const QString& text) {
  // setText replaces whatever an earlier run left in the field.
  form.Edit1->setText(text);
  QTest::mouseClick(view == View::Parameters ? form.Parameters : form.Data, Qt::LeftButton);
}

QString describeControls(TForm1& form, bool visible) {
  const std::pair<const char*, QWidget*> controls[] = {
      {"Edit1", form.Edit1}, {"Data", form.Data}, {"Parameters", form.Parameters}};
  for (const auto& [name, control] : controls) {
    if (control->isVisible() != visible) {
      // The word is the state found, the opposite of the one asked for.
      return QStringLiteral("%1 is %2").arg(name, visible ? "hidden" : "visible");
    }
  }
  return {};
}

QString messageOf(const Status& status) {
  return status.ok() ? QString() : QString::fromStdString(status.error().message);
}

QString screenshotDifference(TForm1& form, const QString& name, const QString& suite) {
  const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(SIVIA_DOCS_DIR "/") + name;
  // The variable only has to be set, even to an empty value; the file just written is then read
  // back and compared like any other.
  if (qEnvironmentVariableIsSet("SIVIA_WRITE_SCREENSHOT") && !shot.save(path)) {
    return QStringLiteral("cannot write docs/") + name;
  }
  const QImage committed(path);
  if (committed.isNull()) {
    return QStringLiteral("cannot read docs/") + name;
  }
  // The committed file is passed as the actual picture, so in the message "is" gives its colour
  // and "expected" the window's.
  const QString difference =
      describeDifference(committed.convertToFormat(QImage::Format_RGB32), shot);
  if (difference.isEmpty()) {
    return {};
  }
  return difference +
         QStringLiteral(
             "; regenerate it with SIVIA_WRITE_SCREENSHOT=1 QT_QPA_PLATFORM=offscreen ") +
         suite;
}
