#include "app/Unit1.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "animation/Animate.h"
#include "app/Commands.h"
#include "app/ProblemStart.h"
#include "app/SaveChoices.h"
#include "app/StepOutline.h"
#include "app/Zoom.h"
#include "estimator/RunCheck.h"
#include "estimator/Scenarios.h"
#include "figure/Picture.h"
#include "figure/SavePicture.h"
#include "output/OutputFile.h"
#include "platform/Colors.h"
#include "platform/StrToInt.h"
#include "problemfile/ProblemFile.h"
#include "ui_Unit1.h"

TForm1* Form1 = nullptr;
box gPrior(2, true);

// Outside any namespace, as Q_INIT_RESOURCE requires; the resources live in
// a static library, which the linker would otherwise leave out.
static void loadResources() {
  [[maybe_unused]] static const bool loaded = [] {
    Q_INIT_RESOURCE(sivia);
    return true;
  }();
}

namespace {

constexpr qint64 kRepaintIntervalMs = 50;

void showMessageBox(const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                        message);
}

void showInformationBox(const QString& message) {
  QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                           message);
}

ErrorReporter& errorReporter() {
  static ErrorReporter reporter = showMessageBox;
  return reporter;
}

ErrorReporter& informationReporter() {
  static ErrorReporter reporter = showInformationBox;
  return reporter;
}

}  // namespace

namespace {

// An empty reporter stands for the standard box.
ErrorReporter replaceReporter(ErrorReporter& slot, ErrorReporter reporter,
                              void (*standard)(const QString&)) {
  if (!reporter) {
    reporter = standard;
  }
  return std::exchange(slot, std::move(reporter));
}

}  // namespace

ErrorReporter setErrorReporter(ErrorReporter reporter) {
  return replaceReporter(errorReporter(), std::move(reporter), showMessageBox);
}

void reportError(const QString& message) {
  errorReporter()(message);
}

ErrorReporter setInformationReporter(ErrorReporter reporter) {
  return replaceReporter(informationReporter(), std::move(reporter), showInformationBox);
}

void reportInformation(const QString& message) {
  informationReporter()(message);
}

void showException(const Exception& error) {
  reportError(QString::fromStdString(error.Message()));
}

// Lasts as long as a run draws: busy cursor, progressive repaints, and the
// finished picture shown once the event loop is back.
class TForm1::RunScope {
 public:
  explicit RunScope(TForm1& form) : form_(form) {
    // Every run starts from the face colour, as on a fresh window: the
    // views' own whitening can miss an edge row by the float mapping.
    QImage fresh(form_.canvas_.image().size().expandedTo(form_.size()), QImage::Format_RGB32);
    fresh.fill(toQRgb(clBtnFace));
    form_.canvas_.setImage(std::move(fresh));
    // The canvas checks in now and then (reading the clock at each of its
    // millions of calls would cost more than some of the drawing).
    form_.sinceRepaint_.start();
    form_.canvas_.setProgressHook([&form = form_] {
      if (form.sinceRepaint_.elapsed() >= kRepaintIntervalMs) {
        form.repaint();
        form.sinceRepaint_.restart();
      }
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  ~RunScope() {
    QGuiApplication::restoreOverrideCursor();
    form_.canvas_.setProgressHook({});
    form_.update();
  }

 private:
  TForm1& form_;
};

TForm1::TForm1(QWidget* owner)
    : QWidget(owner, Qt::Window),
      settings_(this),
      zoomDrag_(this),
      stepping_(*this, settings_.steps()) {
  loadResources();
  Ui::TForm1 form;
  form.setupUi(this);
  Edit1 = form.Edit1;
  Data = form.Data;
  Parameters = form.Parameters;
  startTitle_ = windowTitle();
  startQ_ = Edit1->text();
  // uic applies only the size of a top-level form, not its place.
  move(192, 107);
  // paintEvent covers every pixel with the picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  growPicture(size());

  addCommand(*this, parametersCommand_, Parameters->text(), tr("Paves the prior and draws it"));
  addCommand(*this, dataCommand_, Data->text(), tr("Paves the prior and draws the data"));
  addCommand(*this, save_, tr("Save picture..."), tr("Saves the picture or its figure"),
             QKeySequence::Save);
  addCommand(*this, toggleSettings_, tr("Settings"), tr("Shows or hides the settings"),
             SettingsPanel::kToggleKey);
  addCommand(*this, open_, tr("Open problem..."), tr("Opens a problem file"), QKeySequence::Open);
  addCommand(*this, wholePrior_, tr("Whole prior"),
             tr("From a zoomed picture, back to the whole prior"), kWholePriorKey);
  addCommand(*this, builtInProblem_, settings_.builtInProblem()->text(),
             settings_.builtInProblem()->toolTip());
  addCommand(*this, saveAnimation_, settings_.saveAnimation()->text(),
             settings_.saveAnimation()->toolTip());
  addCommand(*this, cancelPress_, tr("Cancel the press"),
             tr("While the left button is down: neither a zoom nor a click"), Qt::Key_Escape);
  cancelPress_.setEnabled(false);

  triggerFrom(*Parameters, parametersCommand_);
  triggerFrom(*Data, dataCommand_);
  triggerFrom(*settings_.zoom().wholePrior(), wholePrior_);
  triggerFrom(*settings_.builtInProblem(), builtInProblem_);
  triggerFrom(*settings_.saveAnimation(), saveAnimation_);
  connect(&parametersCommand_, &QAction::triggered, this,
          [this] { dispatch(&TForm1::ParametersClick, Parameters); });
  connect(&dataCommand_, &QAction::triggered, this, [this] { dispatch(&TForm1::DataClick, Data); });
  connect(&save_, &QAction::triggered, this, &TForm1::askAndSavePicture);
  connect(&toggleSettings_, &QAction::triggered, this, &TForm1::toggleSettings);
  connect(&open_, &QAction::triggered, this, &TForm1::askAndOpenProblem);
  connect(&wholePrior_, &QAction::triggered, this, &TForm1::backToWholePrior);
  connect(&builtInProblem_, &QAction::triggered, this, &TForm1::openBuiltInProblem);
  connect(&saveAnimation_, &QAction::triggered, this, &TForm1::askAndSaveAnimation);
  connect(&cancelPress_, &QAction::triggered, this, &TForm1::cancelPress);
  connect(&stepping_, &StepControls::startRequested, this,
          [this] { dispatch(&TForm1::startStepping, this); });
  connect(&stepping_, &StepControls::moved, this, &TForm1::showStep);
  setAcceptDrops(true);
  // The panel's controls after the window's own, though built before them.
  setTabOrder(Parameters, settings_.rule());
  setTabOrder(settings_.rule(), settings_.resolution());
  setTabOrder(settings_.resolution(), settings_.rounding());
  setTabOrder(settings_.rounding(), settings_.builtInProblem());
  setTabOrder(settings_.builtInProblem(), settings_.zoom().wholePrior());
  setTabOrder(settings_.zoom().wholePrior(), settings_.animationFrames());
  setTabOrder(settings_.animationFrames(), settings_.saveAnimation());
  setTabOrder(settings_.saveAnimation(), settings_.steps().toStart());
}

TForm1::~TForm1() {
  if (Form1 == this) {
    Form1 = nullptr;
  }
}

void TForm1::ParametersClick(QObject* /*sender*/) {
  runFromText(View::Parameters);
}

void TForm1::DataClick(QObject* /*sender*/) {
  runFromText(View::Data);
}

// Both buttons: the controls hidden and the prior set before the text is
// read, so a rejected text still leaves them so.
std::optional<RunRequest> TForm1::requestFromText(View view) {
  hideControls();
  const std::shared_ptr<const Problem>& problem = problem_ ? problem_ : sharedBuiltInProblem();
  const Prior& p = problem->prior;
  setPrior(gPrior, {p.p1Lower, p.p1Upper, p.p2Lower, p.p2Upper});
  RunRequest request;
  request.view = view;
  request.q = StrToInt(Edit1->text().toStdString());
  request.prior = boundsOf(gPrior);
  settings_.applyTo(request);
  request.problem = problem;
  request.threads = curveThreads_;
  request.size = {ClientWidth(), ClientHeight()};
  // As the renderer would refuse it: a problem's q counts its measurements,
  // the resolution must suit the prior.
  if (const Result<void, RunRefusal> checked = checkRun(request); !checked.ok()) {
    FormClick(this);
    reportError(QString::fromStdString(refusalText(checked.error())));
    return std::nullopt;
  }
  return request;
}

void TForm1::runFromText(View view) {
  // A button ends stepping, whatever the text.
  stepping_.stop();
  if (const std::optional<RunRequest> request = requestFromText(view)) {
    runRequest(*request);
  }
}

void TForm1::runRequest(const RunRequest& request) {
  stepping_.stop();
  setPrior(gPrior, request.prior);
  const RunScope run(*this);
  showRun(request);
  // Recording draws nothing: the picture is the same, and the tooltip can
  // tell what it shows.
  runView(*this, request, RunOutputs(&shown_->picture.record));
}

void TForm1::showRun(const RunRequest& request) {
  ShownRun& shown = shown_.emplace();
  shown.request = request;
  shown.picture.drawn = true;
  shown.picture.view = request.view;
  shown.picture.size = QSize(request.size.width, request.size.height);
  shown.picture.frame = viewWorld(request);
  settings_.zoom().showRun(request);
}

std::optional<RunRequest> TForm1::lastRun() const {
  if (!shown_) {
    return std::nullopt;
  }
  return shown_->request;
}

void TForm1::startStepping(QObject* /*sender*/) {
  const View view = shown_ ? shown_->request.view : View::Parameters;
  // The panel first: the window grows beside the picture, which keeps its size.
  if (settings_.isHidden()) {
    toggleSettings();
  }
  stepping_.stop();
  // A zoomed picture steps its own run, on the rectangle; any other the text's.
  std::optional<RunRequest> request;
  if (shown_ && isZoomed(shown_->request)) {
    hideControls();
    request = shown_->request;
    request->stopAfter.reset();
    request->size = {ClientWidth(), ClientHeight()};
    setPrior(gPrior, request->prior);
  } else {
    request = requestFromText(view);
  }
  if (!request) {
    return;
  }
  showRun(*request);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  stepping_.start(*request);
  QGuiApplication::restoreOverrideCursor();
  // Once per stepped run: a step only tells the tooltip how many boxes it shows.
  if (stepping_.active()) {
    shown_->picture.record = stepping_.record();
  }
}

// The picture of the run stopped where the stepping stands, over the face
// colour like every run; the outline of the next box is the paint
// handler's, over it.
void TForm1::showStep() {
  if (stepping_.active() && shown_) {
    QImage image(canvas_.image().size().expandedTo(size()), QImage::Format_RGB32);
    image.fill(toQRgb(clBtnFace));
    {
      QPainter painter(&image);
      painter.drawImage(0, 0, stepping_.picture());
    }
    canvas_.setImage(std::move(image));
    shown_->picture.shownBoxes = stepping_.boxesSoFar();
    // A save writes the run stopped there, as sivia-render --stop-after does.
    shown_->request.stopAfter.reset();
    if (stepping_.testsDone() < stepping_.tests()) {
      shown_->request.stopAfter = stepping_.testsDone();
    }
  }
  update();
}

// The same run, so that it looks closer at the picture it zooms into; the
// resolution scaled with it.
void TForm1::zoomInto(const BoxBounds& prior) {
  RunRequest request = shown_->request;
  request.resolution = zoomedResolution(request.resolution, request.prior, prior);
  request.prior = prior;
  request.size = {ClientWidth(), ClientHeight()};
  request.stopAfter.reset();
  // Rounded to two digits, the scaled resolution can fall just past the
  // depth bound of a run at the bound: the shown run's then, which its
  // larger prior took.
  if (!checkRun(request).ok()) {
    request.resolution = shown_->request.resolution;
  }
  if (const Result<void, RunRefusal> checked = checkRun(request); !checked.ok()) {
    reportError(QString::fromStdString(refusalText(checked.error())));
    return;
  }
  hideControls();
  runRequest(request);
}

// What "Parameters" does, from a zoomed picture only.
void TForm1::backToWholePrior() {
  if (shown_ && isZoomed(shown_->request)) {
    parametersCommand_.trigger();
  }
}

QRect TForm1::zoomArea() const {
  if (!shown_ || shown_->request.view != View::Parameters) {
    return {};
  }
  return QRect(QPoint(0, 0), shown_->picture.size) & QRect(0, 0, ClientWidth(), ClientHeight());
}

void TForm1::FormClick(QObject* /*sender*/) {
  Parameters->show();
  Data->show();
  Edit1->show();
  if (focusBeforeHiding_ != nullptr && focusBeforeHiding_->isVisible()) {
    focusBeforeHiding_->setFocus(Qt::OtherFocusReason);
  }
}

QImage TForm1::picture() {
  return canvas_.image().copy(0, 0, ClientWidth(), height());
}

int TForm1::ClientWidth() const {
  return settings_.isHidden() ? width() : std::max(0, width() - SettingsPanel::kWidth);
}

void TForm1::toggleSettings() {
  if (settings_.isHidden()) {
    settings_.show();
    resize(width() + SettingsPanel::kWidth, height());
  } else {
    // The focus goes back to the picture's side before its control goes.
    if (settings_.isAncestorOf(focusWidget())) {
      if (Edit1->isVisible()) {
        Edit1->setFocus(Qt::OtherFocusReason);
      } else {
        setFocus(Qt::OtherFocusReason);
      }
    }
    settings_.hide();
    resize(std::max(0, width() - SettingsPanel::kWidth), height());
  }
  placeSettings();
}

void TForm1::openProblem(const QString& path) {
  Result<ProblemFile> file = readProblemFile(path);
  if (!file.ok()) {
    reportError(QString::fromStdString(file.error().message));
    return;
  }
  ProblemFile opened = std::move(file).value();
  if (const Status start = checkFirstRun(opened, path); !start.ok()) {
    reportError(QString::fromStdString(start.error().message));
    return;
  }
  const RunRequest start = firstRun(opened);
  forgetRuns();
  problem_ = std::make_shared<const Problem>(std::move(opened.problem));
  setWindowTitle(QString::fromStdString(problem_->name) + QStringLiteral(" \u2014 ") + startTitle_);
  settings_.showBuiltInProblem(true);
  settings_.setSettings(start);
  Edit1->setText(QString::number(start.q));
  if (settings_.isHidden()) {
    toggleSettings();
  }
}

void TForm1::openBuiltInProblem() {
  forgetRuns();
  problem_.reset();
  setWindowTitle(startTitle_);
  Edit1->setText(startQ_);
  settings_.setSettings(RunRequest{});
  // Its button goes: the focus to the first of the settings.
  if (settings_.builtInProblem()->hasFocus()) {
    settings_.rule()->setFocus(Qt::OtherFocusReason);
  }
  settings_.showBuiltInProblem(false);
}

// Nothing of the last problem's runs may pass for the next one's: its
// picture and tooltips, its zoom, the run a save or the start key takes.
void TForm1::forgetRuns() {
  stepping_.stop();
  shown_.reset();
  settings_.zoom().hide();
  QImage fresh(canvas_.image().size(), QImage::Format_RGB32);
  fresh.fill(toQRgb(clBtnFace));
  canvas_.setImage(std::move(fresh));
  FormClick(this);
  update();
}

void openArguments(TForm1& form, const QStringList& arguments) {
  for (const QString& argument : arguments.mid(1)) {
    if (!argument.startsWith(u'-')) {
      form.openProblem(argument);
      return;
    }
  }
}

int runWindowProgram() {
  try {
    TForm1 form;
    Form1 = &form;
    form.show();
    // A problem file to open, as the desktop entry passes it.
    openArguments(form, QApplication::arguments());
    QApplication::exec();
  } catch (const Exception& error) {
    showException(error);
  }
  return 0;
}

void TForm1::askAndOpenProblem() {
  const QString fileName = QFileDialog::getOpenFileName(
      this, tr("Open problem"), QDir::homePath(), tr("Problem files (*.json);;All files (*)"));
  if (!fileName.isEmpty()) {
    openProblem(fileName);
  }
}

namespace {

// The one local file that a drag carries, or empty.
QString droppedFile(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
      !data->urls().first().isLocalFile()) {
    return {};
  }
  return data->urls().first().toLocalFile();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  if (const QString path = droppedFile(event->mimeData()); !path.isEmpty()) {
    event->acceptProposedAction();
    openProblem(path);
  }
}

// At the right edge, over the whole height, right of the picture.
void TForm1::placeSettings() {
  settings_.setGeometry(ClientWidth(), 0, SettingsPanel::kWidth, height());
}

namespace {

// The output's message, as a sentence: the system's reason when a write
// failed, else the writer's (the file was failed for it).
Status sentence(const Status& saved) {
  if (saved.ok()) {
    return saved;
  }
  QString message = QString::fromLocal8Bit(saved.error().message);
  message[0] = message[0].toUpper();
  return Error{message.toStdString()};
}

Status refusal(const QString& message) {
  return Error{message.toStdString()};
}

}  // namespace

QString TForm1::nothingToSave() {
  return tr("Nothing to save yet: start a run with Parameters or Data first.");
}

Status TForm1::savePicture(const QString& fileName) {
  // The window's face alone is no picture, whatever the format.
  if (!shown_) {
    return refusal(nothingToSave());
  }
  const QImage shown = picture();
  return sentence(::savePicture(fileName, PictureKind{}, shown_->request, &shown));
}

Status TForm1::saveRun(const QString& fileName, bool figure) {
  if (!shown_) {
    return refusal(nothingToSave());
  }
  const std::optional<PictureFormat> format = pictureFormatOf(fileName);
  if (!format) {
    return refusal(tr("Cannot save the picture to '%1': the name must end in %2")
                       .arg(fileName, QLatin1StringView(kPictureExtensions)));
  }
  // A data view takes a while to draw again.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const Status saved = ::savePicture(fileName, {*format, figure}, shown_->request);
  QGuiApplication::restoreOverrideCursor();
  return sentence(saved);
}

QString TForm1::tooltipAt(QPoint pixel) const {
  // A control's hover reaches the window when the control has no tooltip.
  if (childAt(pixel) != nullptr) {
    return {};
  }
  return shown_ ? pictureTooltip(shown_->picture, pixel) : QString();
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const QString text = tooltipAt(help->pos()); !text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, this);
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

void TForm1::paintEvent(QPaintEvent* event) {
  const QImage picture = canvas_.image();
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), picture, event->rect());
  if (stepping_.active()) {
    if (const std::optional<TestFacts> next = stepping_.next()) {
      paintStepOutlines(painter, stepping_.request(), *next);
    }
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  growPicture(size());
  placeSettings();
  QWidget::resizeEvent(event);
}

void TForm1::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    leftPressed_ = true;
    cancelPress_.setEnabled(true);
    zoomDrag_.press(event->position().toPoint(), zoomArea());
  }
  event->accept();
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
  if (leftPressed_) {
    zoomDrag_.move(event->position().toPoint());
  }
  event->accept();
}

// A click is a press and a release of the left button, both on the form.
void TForm1::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  event->accept();
  const QPoint at = event->position().toPoint();
  const bool pressed = std::exchange(leftPressed_, false);
  cancelPress_.setEnabled(false);
  // A drag on the parameter picture zooms (a thin one does nothing); a
  // drag anywhere else is the click it always was.
  if (const auto drag = zoomDrag_.release(at)) {
    // A drag starts only on a shown parameter picture, which Ctrl+O may
    // have forgotten since.
    if (!shown_) {
      return;
    }
    if (const auto prior =
            zoomedPrior(shown_->picture.frame, shown_->picture.size, drag->press, drag->release)) {
      zoomInto(*prior);
    }
    return;
  }
  const QRect picture(0, 0, ClientWidth(), ClientHeight());
  if (pressed && picture.contains(at)) {
    dispatch(&TForm1::FormClick, this);
  }
}

void TForm1::cancelPress() {
  leftPressed_ = false;
  cancelPress_.setEnabled(false);
  zoomDrag_.cancel();
}

// Where a click reaches a handler: an Exception that leaves it is shown to
// the user, and the program goes on.
void TForm1::dispatch(Handler handler, QObject* sender) {
  try {
    (this->*handler)(sender);
  } catch (const Exception& error) {
    showException(error);
  }
}

// A hidden control would keep the keyboard focus, and Space would still
// press a hidden button: the form takes the focus until they are back.
void TForm1::hideControls() {
  if (QWidget* focused = focusWidget(); focused != nullptr && focused != this) {
    focusBeforeHiding_ = focused;
  }
  Edit1->hide();
  Data->hide();
  Parameters->hide();
  setFocus(Qt::OtherFocusReason);
}

// New area in the face colour, old pixels kept at the top left; the image
// never shrinks, so shrinking and growing back keeps the picture.
void TForm1::growPicture(QSize size) {
  const QImage old = canvas_.image();
  const QSize grown = old.size().expandedTo(size);
  if (grown == old.size()) {
    return;
  }
  QImage image(grown, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  if (!old.isNull()) {
    QPainter painter(&image);
    painter.drawImage(0, 0, old);
  }
  canvas_.setImage(std::move(image));
}

Status TForm1::saveAnimation(const QString& fileName, bool figure, int frames) {
  if (!shown_) {
    return refusal(nothingToSave());
  }
  OutputFile file(QFile::encodeName(fileName).toStdString());
  if (file.open()) {
    // Paved and drawn again, a data view's curves many times over.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Status written = writeAnimation(file, shown_->request, frames, figure);
    QGuiApplication::restoreOverrideCursor();
    // A failed write has failed the file with the system's reason already.
    if (!written.ok()) {
      file.failBecause(written.error().message);
    }
    if (file.commit()) {
      return {};
    }
  }
  return sentence(Error{file.errorMessage()});
}

namespace {

struct SaveName {
  QString fileName;
  bool figure = false;
};

// The name to save under, asked with the choices as the dialog's filters;
// none when cancelled. A name typed without an extension takes the chosen
// filter's, or `otherwise` when the dialog names none of ours.
std::optional<SaveName> askSaveName(QWidget* parent, const QString& title, const QString& startName,
                                    std::span<const SaveChoice> choices,
                                    QLatin1StringView otherwise = {}) {
  // An absolute start: a relative name would open wherever the dialog was
  // last, a folder that may be gone.
  const QString start = QDir(QDir::homePath()).filePath(startName);
  QStringList filters;
  for (const SaveChoice& choice : choices) {
    filters << TForm1::tr(choice.filter);
  }
  QString selected = filters.first();
  SaveName name;
  name.fileName = QFileDialog::getSaveFileName(parent, title, start,
                                               filters.join(QStringLiteral(";;")), &selected);
  if (name.fileName.isEmpty()) {
    return std::nullopt;
  }
  const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const SaveChoice& c) {
    return TForm1::tr(c.filter) == selected;
  });
  name.figure = chosen != choices.end() && chosen->figure;
  if (QFileInfo(name.fileName).suffix().isEmpty()) {
    name.fileName += chosen != choices.end() ? QLatin1StringView(chosen->extension) : otherwise;
  }
  return name;
}

}  // namespace

void TForm1::askAndSavePicture() {
  // Before any run there is nothing to save: say so before asking for a name.
  if (!shown_) {
    reportInformation(nothingToSave());
    return;
  }
  const std::optional<SaveName> name =
      askSaveName(this, tr("Save picture"), QStringLiteral("sivia.png"), kSaveChoices);
  if (!name) {
    return;
  }
  const bool plainPng = !name->figure && pictureFormatOf(name->fileName) == PictureFormat::Png;
  if (const Status saved =
          plainPng ? savePicture(name->fileName) : saveRun(name->fileName, name->figure);
      !saved.ok()) {
    reportError(QString::fromStdString(saved.error().message));
  }
}

void TForm1::askAndSaveAnimation() {
  if (!shown_) {
    reportInformation(nothingToSave());
    return;
  }
  const std::optional<SaveName> name =
      askSaveName(this, tr("Save animation"), QStringLiteral("sivia.gif"), kAnimationChoices,
                  QLatin1StringView(".gif"));
  if (!name) {
    return;
  }
  if (const Status saved =
          saveAnimation(name->fileName, name->figure, settings_.animationFrames()->value());
      !saved.ok()) {
    reportError(QString::fromStdString(saved.error().message));
  }
}
