#pragma once

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/SettingsPanel.h"
#include "app/StepControls.h"
#include "app/Tooltip.h"
#include "estimator/Request.h"
#include "estimator/Scenarios.h"
#include "interval/Box.h"
#include "platform/Exception.h"
#include "platform/RasterCanvas.h"
#include "platform/Result.h"
#include "platform/Surface.h"

class QLineEdit;
class QPushButton;

// The run that the window's picture shows, once a run has drawn one: what a
// save writes again, a drag zooms into, the start key steps and the
// tooltip and the zoom section tell.
struct ShownRun {
  // As a save draws it again: a stepped run stopped where it stands.
  RunRequest request;
  // The tooltip's facts: the world it drew and its boxes so far.
  PictureInfo picture;
};

// The main window: a text box for the outlier count q, a button for each
// view and, once a run has hidden them, a click on the free area to bring
// them back. Runs draw into an image of the client area that the window
// paints, so a picture survives being covered, minimised or moved.
class TForm1 final : public QWidget, public DrawingSurface {
  Q_OBJECT

 public:
  // The owner only owns the window: it stays a top-level window.
  explicit TForm1(QWidget* owner = nullptr);
  ~TForm1() override;

  QLineEdit* Edit1 = nullptr;
  QPushButton* Data = nullptr;
  QPushButton* Parameters = nullptr;

  // The sender is not used. Both button handlers throw EConvertError for
  // text that is not an integer, after hiding the controls.
  void ParametersClick(QObject* sender);
  void DataClick(QObject* sender);
  void FormClick(QObject* sender);

  // What the client area shows, at its current size.
  [[nodiscard]] QImage picture();
  // Writes picture() as PNG; an existing file is replaced only by a complete
  // one. Else why not; before any run, always nothingToSave().
  [[nodiscard]] Status savePicture(const QString& fileName);
  // Draws the last run again into the format that the name's extension asks
  // for (.png, .svg, .pdf), plain or as the annotated figure: the file that
  // sivia-render writes for the same run and size. Returns why it failed,
  // before any run, always nothingToSave().
  [[nodiscard]] Status saveRun(const QString& fileName, bool figure);
  // Writes the last run building up as an animated GIF of frames frames
  // (kMinFrames to kMaxFrames), plain or each framed as the figure: the
  // file that sivia-render --animate writes for the same run, size and
  // frame count. Else why not; before any run, always nothingToSave().
  [[nodiscard]] Status saveAnimation(const QString& fileName, bool figure, int frames);
  // Why a save before any run writes nothing, in every format.
  [[nodiscard]] static QString nothingToSave();
  // What a tooltip at a pixel of the client area says; empty where it
  // shows none, as over a control.
  [[nodiscard]] QString tooltipAt(QPoint pixel) const;
  // Threads that draw a data run's curves from the next run on; 0, the
  // default, one per core. Fewer make a run last long enough to watch.
  void setCurveThreads(int threads) noexcept { curveThreads_ = threads; }
  // The settings beside the picture; hidden at start.
  [[nodiscard]] SettingsPanel& settings() noexcept { return settings_; }
  // Shows or hides the settings: the window grows or shrinks sideways by
  // the panel, so that the picture keeps its size.
  void toggleSettings();
  // Opens the problem file at path: the runs pave it from now on, its name
  // is in the title, its defaults are in q and the settings, the settings
  // are shown, and the face and the controls are as before any run. A file
  // that cannot be read is reported in one line and changes nothing.
  void openProblem(const QString& path);
  // Stepping through a run; inactive until the start key.
  [[nodiscard]] StepControls& stepping() noexcept { return stepping_; }
  // Back to the built-in problem: the title, q and the settings as at
  // start, the settings left shown or hidden, the face and the controls as
  // before any run; the next run is the built-in one.
  void openBuiltInProblem();
  // The run the picture shows, as a save draws it again; none before any run.
  [[nodiscard]] std::optional<RunRequest> lastRun() const;
  // The open problem; none for the built-in one.
  [[nodiscard]] const std::shared_ptr<const Problem>& problem() const noexcept { return problem_; }

  [[nodiscard]] TCanvas& Canvas() override { return canvas_; }
  // The picture's part of the client area: all of it but the settings.
  [[nodiscard]] int ClientWidth() const override;
  [[nodiscard]] int ClientHeight() const override { return height(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  class RunScope;
  using Handler = void (TForm1::*)(QObject*);

  void dispatch(Handler handler, QObject* sender);
  void runFromText(View view);
  // The run that q and the settings ask for; none when q is out of the
  // problem's range (said so). Hides the controls first.
  [[nodiscard]] std::optional<RunRequest> requestFromText(View view);
  // A stepped run of the view last run, or of "Parameters", with the panel shown.
  void startStepping(QObject* sender);
  // The stepped run's picture where it stands, or none once it ended.
  void showStep();
  void runRequest(const RunRequest& request);
  // From now on the picture is request's, drawn or being drawn.
  void showRun(const RunRequest& request);
  // The shown parameter run again on a part of its prior.
  void zoomInto(const BoxBounds& prior);
  void backToWholePrior();
  void forgetRuns();
  void cancelPress();
  // The part of the client area that a drag zooms into; empty for none.
  [[nodiscard]] QRect zoomArea() const;
  void hideControls();
  void growPicture(QSize size);
  void askAndSavePicture();
  void askAndSaveAnimation();
  void placeSettings();
  void askAndOpenProblem();

  // Its picture is at least the client size.
  RasterCanvas canvas_;
  // The window's commands; the buttons that have one run it.
  QAction parametersCommand_;
  QAction dataCommand_;
  QAction save_;
  QAction toggleSettings_;
  QAction open_;
  QAction wholePrior_;
  QAction builtInProblem_;
  QAction saveAnimation_;
  // Escape while the left button is down: the press is then neither a zoom
  // nor a click. Enabled only then, so that no control loses the key.
  QAction cancelPress_;
  SettingsPanel settings_;
  ZoomDrag zoomDrag_;
  StepControls stepping_;
  // The problem that the runs pave; none for the built-in one.
  std::shared_ptr<const Problem> problem_;
  // The title and q of the built-in problem, as the form starts.
  QString startTitle_;
  QString startQ_;
  // None before any run and after a problem changed.
  std::optional<ShownRun> shown_;
  int curveThreads_ = 0;
  bool leftPressed_ = false;
  // Where the keyboard focus was when a run hid the controls.
  QPointer<QWidget> focusBeforeHiding_;
  QElapsedTimer sinceRepaint_;
};

// Opens the problem file that the program's arguments name (the desktop
// entry passes one), once Qt has taken out its own options: the first
// argument after the program's name that is not an option.
void openArguments(TForm1& form, const QStringList& arguments);

// The window program once Qt has its application and has taken out its own
// options: the window shown, the problem file that the arguments name
// opened, and the events run until the window is closed. Its status.
int runWindowProgram();

// The one main window, while it exists.
extern TForm1* Form1;

// The prior domain that both views pave; rewritten before every run.
extern box gPrior;

// Shows an error message to the user; the standard critical message box by
// default. Tests substitute a recorder so that no modal box blocks them.
using ErrorReporter = std::function<void(const QString& message)>;
// Returns the reporter it replaces; an empty one restores the message box.
ErrorReporter setErrorReporter(ErrorReporter reporter);
void reportError(const QString& message);
// The same for what is no error (there is nothing to save yet): the
// information box by default.
ErrorReporter setInformationReporter(ErrorReporter reporter);
void reportInformation(const QString& message);
void showException(const Exception& error);
