#pragma once

#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QRubberBand>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>

#include "estimator/Request.h"

// The key that goes back from a zoomed picture to the whole prior, whichever
// control has the focus.
inline constexpr Qt::Key kWholePriorKey = Qt::Key_F3;

// A drag of the left button over the window's picture, shown by a rubber
// band: a widget over the window, never drawn into its picture.
class ZoomDrag {
 public:
  explicit ZoomDrag(QWidget* window);

  // The left button went down at a pixel; area is the picture that a drag
  // may zoom into, empty for none.
  void press(QPoint at, const QRect& area);
  void move(QPoint to);
  struct Corners {
    QPoint press;
    QPoint release;  // clamped to the area
  };
  // The pixels of the press and of the release when the button went down
  // on the area and comes up far enough from it; none for a click, or a
  // drag that began off the area.
  [[nodiscard]] std::optional<Corners> release(QPoint at);
  // No drag until the next press: the band goes, and the release is none.
  void cancel();

 private:
  [[nodiscard]] QPoint clamped(QPoint p) const;

  QRubberBand band_;
  std::optional<QPoint> from_;
  QRect area_;
};

// The panel's line about a zoomed picture: the prior and the resolution in
// use, and the button back to the whole prior. Hidden unless the picture
// shows a zoomed run.
class ZoomSection final : public QWidget {
  Q_OBJECT

 public:
  ZoomSection();

  // Shows the run's prior and resolution when it is zoomed; else hides.
  void showRun(const RunRequest& request);
  [[nodiscard]] QPushButton* wholePrior() { return &wholePrior_; }
  [[nodiscard]] QString text() const { return text_.text(); }

 private:
  // Declared first: the controls go before it.
  QVBoxLayout layout_;
  QLabel text_;
  QPushButton wholePrior_;
};
