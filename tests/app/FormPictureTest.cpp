// The picture behind the client area: its size, its survival, its build-up
// during a run and its saving.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <vector>

#include <cerrno>
#include <cstring>

#include "FormTestSupport.h"

namespace {

// Watches the window's paint events while a run is under way: how many
// there are, when, and under which cursor; posts an event at the first one
// to see whether anything else is processed before the run ends.
class RunWatcher : public QObject {
 public:
  explicit RunWatcher(TForm1& form) : form_(form) {
    form_.installEventFilter(this);
    clock_.start();
  }
  ~RunWatcher() override { form_.removeEventFilter(this); }

  void run(View view, const QString& text) {
    running_ = true;
    runView(form_, view, text);
    running_ = false;
  }

  std::vector<qint64> paintTimes;
  std::vector<Qt::CursorShape> paintCursors;
  bool postedEventSeen = false;
  bool postedEventSeenDuringRun = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The pressed button repaints before its handler starts; a run has
    // hidden the controls first.
    if (watched == &form_ && event->type() == QEvent::Paint && running_ &&
        !form_.Edit1->isVisible()) {
      paintTimes.push_back(clock_.elapsed());
      const QCursor* cursor = QGuiApplication::overrideCursor();
      paintCursors.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
      if (paintTimes.size() == 1) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
      }
    }
    return false;
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      postedEventSeen = true;
      postedEventSeenDuringRun = running_;
      return true;
    }
    return QObject::event(event);
  }

 private:
  TForm1& form_;
  QElapsedTimer clock_;
  bool running_ = false;
};

}  // namespace

class FormPictureTest : public QObject {
  Q_OBJECT

 private slots:
  // Each run maps its view onto the client size it has when it draws; the
  // window reports that size even where its image is larger.
  void resizeBeforeRunChangesTheScale_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smaller") << QSize(400, 300);
    QTest::newRow("larger") << QSize(900, 600);
    QTest::newRow("wider only") << QSize(800, 441);
  }
  void resizeBeforeRunChangesTheScale() {
    QFETCH(QSize, size);
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    clickFreeArea(*form);
    form->resize(size);
    QCOMPARE(QSize(form->ClientWidth(), form->ClientHeight()), size);
    clickFreeArea(*form);
    runView(*form, View::Data, QStringLiteral("0"));
    const QString difference =
        describeDifference(form->picture(), referencePicture(View::Data, 0, size));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  void growingKeepsThePictureAtTheTopLeft() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    const QImage before = form->picture();
    form->resize(800, 500);
    const QImage grown = form->picture();
    QCOMPARE(grown.size(), QSize(800, 500));
    const QString difference = describeDifference(grown.copy(0, 0, 680, 441), before);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    for (const QRect& area : {QRect(680, 0, 120, 500), QRect(0, 441, 800, 59)}) {
      const QString notFace = describeNotUniform(grown, area, toRgb(clBtnFace));
      QVERIFY2(notFace.isEmpty(), qPrintable(notFace));
    }
  }

  // What reaches the screen, not only the image: the window is hidden and
  // shown again, and the platform's own copy of it is read back.
  void pictureSurvivesAnExpose() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    const QImage expected = form->picture();
    form->hide();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(&*form));
    QCoreApplication::processEvents();
    const QImage grabbed = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QString difference = describeDifference(grabbed, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QImage onScreen =
        form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    difference = describeDifference(onScreen, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  void runRepaintsProgressivelyUnderABusyCursor() {
    ShownForm form;
    RunWatcher watcher(*form);
    // The longest of the short runs: curves for a few thousand boxes, on one
    // thread so that it lasts some hundred milliseconds on any machine.
    form->setCurveThreads(1);
    watcher.run(View::Data, QStringLiteral("2"));
    QVERIFY2(!watcher.paintTimes.empty(), "no repaint while the run drew");
    for (std::size_t i = 0; i < watcher.paintCursors.size(); ++i) {
      QVERIFY2(watcher.paintCursors[i] == Qt::WaitCursor, qPrintable(QString::number(i)));
    }
    for (std::size_t i = 1; i < watcher.paintTimes.size(); ++i) {
      const qint64 gap = watcher.paintTimes[i] - watcher.paintTimes[i - 1];
      QVERIFY2(
          gap >= 50,
          qPrintable(QStringLiteral("repaint %1 came %2 ms after the one before").arg(i).arg(gap)));
    }
    QVERIFY2(!watcher.postedEventSeenDuringRun, "an event was processed during the run");
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QTRY_VERIFY(watcher.postedEventSeen);
  }

  void ctrlSSavesThePictureAsPng() {
    ShownForm form;
    runView(*form, View::Data, QStringLiteral("0"));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    const QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("picture.png"));
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        // Typed in, as a user would: a selection made while the dialog still
        // loads its folder can fall back to the proposed name.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(fileName);
        }
        static_cast<QDialog*>(dialog)->accept();  // public there
      }
    });
    chooser.start(10);
    QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier);
    chooser.stop();
    QVERIFY(form.errors().messages().isEmpty());
    const QImage saved(fileName);
    QVERIFY2(!saved.isNull(), qPrintable(fileName));
    const QString difference =
        describeDifference(saved.convertToFormat(QImage::Format_RGB32), form->picture());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // A failed save names the file and leaves nothing behind.
  void saveIntoMissingFolderFails() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("0"));
    const QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("missing/picture.png"));
    const QString error = messageOf(form->savePicture(fileName));
    // The renderer's message, with the system's reason.
    QCOMPARE(error, QStringLiteral("Cannot write '%1': %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(ENOENT))));
    QVERIFY(!QFile::exists(fileName));
  }
};

QTEST_MAIN(FormPictureTest)
#include "FormPictureTest.moc"
