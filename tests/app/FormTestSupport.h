#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/Unit1.h"
#include "estimator/Scenarios.h"
#include "platform/Colors.h"

[[nodiscard]] QRgb toRgb(TColor color);

// What the shared scenario code draws for one run on a raster canvas over a
// face-coloured image: what the headless renderer does, and what the window
// shows, since every run starts from the face colour.
[[nodiscard]] QImage referencePicture(View view, int q, QSize size);

// Empty when equal; else the sizes or the first differing pixel, with the
// number of differing pixels.
[[nodiscard]] QString describeDifference(const QImage& actual, const QImage& expected);

// Every pixel of the area in the colour, or the first one that is not.
[[nodiscard]] QString describeNotUniform(const QImage& image, const QRect& area, QRgb color);

// Takes over the error and the information reporters while it lives and
// keeps their messages apart.
class ErrorRecorder {
 public:
  ErrorRecorder();
  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;
  ~ErrorRecorder();

  [[nodiscard]] const QStringList& messages() const { return *messages_; }
  [[nodiscard]] const QStringList& information() const { return *information_; }

 private:
  std::shared_ptr<QStringList> messages_ = std::make_shared<QStringList>();
  std::shared_ptr<QStringList> information_ = std::make_shared<QStringList>();
  ErrorReporter previous_;
  ErrorReporter previousInformation_;
};

// A shown window, exposed, with the error reporter recording.
class ShownForm {
 public:
  ShownForm();
  [[nodiscard]] TForm1& operator*() { return form_; }
  [[nodiscard]] TForm1* operator->() { return &form_; }
  [[nodiscard]] const ErrorRecorder& errors() const { return errors_; }

 private:
  ErrorRecorder errors_;
  TForm1 form_;
};

// A press and release of the left button on a spot of the client area that
// no control covers.
void clickFreeArea(TForm1& form);

// Types the text into Edit1 and clicks the view's button.
void runView(TForm1& form, View view, const QString& text);

// Why a save failed, as the window reports it; empty when it did not.
[[nodiscard]] QString messageOf(const Status& status);

// Edit1, Data and Parameters all visible (true) or all hidden (false); else
// which one is not.
[[nodiscard]] QString describeControls(TForm1& form, bool visible);

// How the window as it shows now differs from the committed screenshot
// docs/NAME; empty when it does not. With SIVIA_WRITE_SCREENSHOT set it first
// writes the screenshot afresh; the message names the suite that does.
[[nodiscard]] QString screenshotDifference(TForm1& form, const QString& name, const QString& suite);
