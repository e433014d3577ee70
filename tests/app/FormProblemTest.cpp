// Problem files in the window: opened by name, by Ctrl+O and by a drop,
// run by both buttons, and refused in one line.
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "FormTestSupport.h"
#include "app/StepPanel.h"
#include "app/Zoom.h"
#include "app/ZoomControls.h"
#include "platform/RasterCanvas.h"
#include "platform/Surface.h"
#include "problemfile/ProblemFile.h"
#include "support/CommaLocale.h"

namespace {

// Opens problem files in the window by each route it offers (a direct call, program arguments,
// Ctrl+O and a drop) and checks the state, messages and pictures that follow. The expected picture
// comes from a second path that bypasses the window: the file is read into a RunRequest, which is
// drawn through an OffscreenSurface onto a RasterCanvas of the same size. A good file must lead
// both paths to the same pixels, while a bad one must leave the window on its built-in problem
// with a single recorded message. Tests that need special content write it to a temporary folder,
// and the others share this example.
const QString kLine = QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json");

// What the scenario code draws for the file's problem over the face colour.
QImage problemPicture(const QString& path, View view, int q, QSize size) {
  Result<ProblemFile> file = readProblemFile(path);
  if (!file.ok()) {
    return {};
  }
  RunRequest request = requestFor(view, q);
  // What a file that names no rounding is paved with.
  request.rounding = Rounding::Outward;
  request.problem = std::make_shared<const Problem>(std::move(file).value().problem);
  const Prior& p = request.problem->prior;
  request.prior = {p.p1Lower, p.p1Upper, p.p2Lower, p.p2Upper};
  QImage image(size, QImage::Format_RGB32);
  image.fill(toRgb(clBtnFace));
  RasterCanvas canvas(std::move(image));
  OffscreenSurface surface(canvas, size.width(), size.height());
  runView(surface, request);
  return canvas.image();
}

// Returns void because QVERIFY leaves the function with a plain return. The file is closed when
// the QFile goes out of scope, so the caller can open it straight away.
void writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QVERIFY(file.write(text) == text.size());
}

// A drop of the files' URLs on the window, as the windowing system sends it.
bool dropOn(TForm1& form, const QStringList& paths) {
  // The events keep only a pointer to this object, so it has to outlive both of them.
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) {
    urls << QUrl::fromLocalFile(path);
  }
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&form, &enter);
  // A window that refuses the drag never gets the drop, so a refusal ends the sequence here.
  if (!enter.isAccepted()) {
    return false;
  }
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(&form, &drop);
  return drop.isAccepted();
}

// What the window shows of a problem file: its title, the panel's resolution
// and frames, the errors, the pictures of both views and the saved figure.
QStringList shownOf(const QString& path, const QString& q, const QString& scratch) {
  ShownForm form;
  form->openProblem(path);
  QStringList shown{form->windowTitle(), form->settings().resolution()->text(),
                    form->settings().animationFrames()->text()};
  for (const View view : {View::Parameters, View::Data}) {
    runView(*form, view, q);
    const QImage picture = form->picture();
    shown << QString::fromLatin1(
        QCryptographicHash::hash(
            QByteArrayView(picture.constBits(), static_cast<qsizetype>(picture.sizeInBytes())),
            QCryptographicHash::Sha256)
            .toHex());
    const QString svg = scratch + QStringLiteral("/figure.svg");
    QFile::remove(svg);
    shown << messageOf(form->saveRun(svg, true));
    QFile file(svg);
    shown << (file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    clickFreeArea(*form);
  }
  // Typed into the fields as a user would.
  QDoubleSpinBox& resolution = *form->settings().resolution();
  resolution.selectAll();
  QTest::keyClicks(&resolution, QStringLiteral("0.125"));
  QSpinBox& frames = *form->settings().animationFrames();
  frames.selectAll();
  QTest::keyClicks(&frames, QStringLiteral("12"));
  shown << QString::number(resolution.value()) + u' ' + resolution.text()
        << QString::number(frames.value()) + u' ' + frames.text();
  return shown << form.errors().messages();
}

// A press, two moves and a release of the left button.
void drag(QWidget& widget, QPoint from, QPoint to) {
  QTest::mousePress(&widget, Qt::LeftButton, {}, from);
  QTest::mouseMove(&widget, (from + to) / 2);
  QTest::mouseMove(&widget, to);
  QTest::mouseRelease(&widget, Qt::LeftButton, {}, to);
}

}  // namespace

class FormProblemTest : public QObject {
  Q_OBJECT

 private slots:
  // The name in the title, the file's defaults in q and the settings, the
  // settings shown, and both views of the problem at the picture's size.
  void openedProblemRunsInBothViews() {
    ShownForm form;
    form->openProblem(kLine);
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("A straight line through twelve")));
    QCOMPARE(form->Edit1->text(), QStringLiteral("2"));
    QVERIFY(form->settings().isVisible());
    // Showing the settings must not take room from the client area, or the pictures below would
    // differ in scale.
    QCOMPARE(QSize(form->ClientWidth(), form->ClientHeight()), QSize(680, 441));
    for (const View view : {View::Parameters, View::Data}) {
      runView(*form, view, QStringLiteral("2"));
      const QString difference =
          describeDifference(form->picture(), problemPicture(kLine, view, 2, QSize(680, 441)));
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
      // A run hides the controls; this click brings them back for the next pass.
      clickFreeArea(*form);
    }
  }

  // The file's rule, resolution and rounding go to the panel.
  void defaultsFillTheSettings() {
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    // Each default differs from what an untouched panel could be expected to show: both combo
    // boxes must move to index 1, and the resolution needs five decimals.
    writeFile(path, R"({"name": "n", "model": "p1 + p2*t", "prior": {"p1": [0, 1], "p2": [0, 1]},
      "measurements": [[1, 0, 2], [2, 0, 3]], "outliers": 1, "rule": "at-most",
      "resolution": 0.00015, "rounding": "outward"})");
    ShownForm form;
    form->openProblem(path);
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    QCOMPARE(form->Edit1->text(), QStringLiteral("1"));
    QCOMPARE(form->settings().rule()->currentIndex(), 1);
    QCOMPARE(form->settings().resolution()->value(), 0.00015);
    // The text is checked besides the value: a spin box with fewer decimals would round 0.00015,
    // and one with more would pad it with zeros.
    QCOMPARE(form->settings().resolution()->text(), QStringLiteral("0.00015"));
    QCOMPARE(form->settings().rounding()->currentIndex(), 1);
  }

  // A problem's q is 0 to n: the range in a message, no run, the controls
  // back for a correction.
  void outliersOutOfRange_data() {
    // The example has twelve measurements, so these rows lie one step outside either end of 0 to
    // 12.
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << "-1";
    QTest::newRow("more than the measurements") << "13";
  }
  void outliersOutOfRange() {
    QFETCH(QString, text);
    ShownForm form;
    form->openProblem(kLine);
    runView(*form, View::Parameters, text);
    QCOMPARE(form.errors().messages().size(), 1);
    const QString message = form.errors().messages().first();
    QVERIFY2(message.contains(QStringLiteral("from 0 to 12")), qPrintable(message));
    // Unlike text that is not an integer, which leaves the controls hidden until a click, a count
    // out of range shows them again at once.
    QVERIFY(describeControls(*form, true).isEmpty());
    // The refused run must not count as one that can be saved, so this has to give the
    // nothing-to-save error.
    QVERIFY(form->saveRun(QStringLiteral("unused.svg"), false).error().message ==
            TForm1::nothingToSave().toStdString());
  }

  // The edges of the range run.
  void outliersAtTheEdgesRun() {
    ShownForm form;
    form->openProblem(kLine);
    // Both ends are inclusive: no outliers at all, and all twelve measurements as outliers.
    for (const char* text : {"0", "12"}) {
      runView(*form, View::Parameters, QString::fromLatin1(text));
      clickFreeArea(*form);
    }
    QVERIFY(form.errors().messages().isEmpty());
  }

  // Bad files: one line that names the file; nothing changes.
  void badFileIsOneLine_data() {
    QTest::addColumn<QByteArray>("text");  // empty: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("{ nope");
    // Well-formed JSON without a model, so the refusal has to come from the check of the content
    // and not from the parser.
    QTest::newRow("no model") << QByteArray(
        R"({"prior": {"p1": [0, 1], "p2": [0, 1]}, "measurements": [[1, 0, 1]]})");
  }
  void badFileIsOneLine() {
    QFETCH(QByteArray, text);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    if (!text.isEmpty()) {
      writeFile(path, text);
    }
    ShownForm form;
    form->openProblem(path);
    QCOMPARE(form.errors().messages().size(), 1);
    const QString message = form.errors().messages().first();
    QVERIFY2(message.contains(path) && !message.contains(u'\n'), qPrintable(message));
    QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
    QVERIFY(form->problem() == nullptr);
    QVERIFY(form->settings().isHidden());
    // The built-in problem still takes any integer.
    runView(*form, View::Parameters, QStringLiteral("7"));
    // Still only the message from opening: 7 is more than the six built-in measurements, yet it
    // runs, whereas a loaded problem would have refused a count above its own.
    QCOMPARE(form.errors().messages().size(), 1);
  }

  void ctrlOOpensTheChosenFile() {
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    // The dialog is modal and holds up keyClick until it closes, so the timer has to run
    // beforehand; it then fires inside the dialog's own event loop. Ticks that find no file dialog
    // do nothing.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(kLine);
        }
        static_cast<QDialog*>(dialog)->accept();  // public there
      }
    });
    chooser.start(10);
    QTest::keyClick(&*form, Qt::Key_O, Qt::ControlModifier);
    chooser.stop();
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    QVERIFY(form->problem() != nullptr);
    QCOMPARE(form->problem()->measurements.size(), std::size_t{12});
  }

  // As main passes them: the program's name, then Qt's leftovers.
  void argumentsOpenTheFirstFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("opened");
    // The first entry is the program's name and must not be taken for a file, as the row without a
    // file shows. Options are passed over silently: the same test demands an empty error list for
    // every row.
    QTest::newRow("sivia FILE") << QStringList{"sivia", kLine} << true;
    QTest::newRow("after an option") << QStringList{"sivia", "--unknown", kLine} << true;
    QTest::newRow("no file") << QStringList{"sivia"} << false;
    QTest::newRow("only an option") << QStringList{"sivia", "--unknown"} << false;
  }
  void argumentsOpenTheFirstFile() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, opened);
    ShownForm form;
    openArguments(*form, arguments);
    QCOMPARE(form->problem() != nullptr, opened);
    QVERIFY(form.errors().messages().isEmpty());
  }

  void argumentNamingABadFileIsReported() {
    ShownForm form;
    // A relative name, so the test relies on the working directory having no such file.
    openArguments(*form, {QStringLiteral("sivia"), QStringLiteral("missing.json")});
    QCOMPARE(form.errors().messages().size(), 1);
    QVERIFY(form.errors().messages().first().contains(QStringLiteral("missing.json")));
  }

  // A save draws the problem's run again: the same picture, and a figure
  // that tells its q and counts.
  void savesDrawTheProblem() {
    ShownForm form;
    form->openProblem(kLine);
    runView(*form, View::Parameters, QStringLiteral("2"));
    const QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("again.png"));
    QVERIFY(form->saveRun(png, false).ok());
    // Loading a PNG may give another pixel format, so it is converted to the one the reference
    // images use before comparing.
    const QString difference =
        describeDifference(QImage(png).convertToFormat(QImage::Format_RGB32), form->picture());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    const QString svg = dir.filePath(QStringLiteral("figure.svg"));
    QVERIFY(form->saveRun(svg, true).ok());
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray figure = file.readAll();
    // The count is the one typed for the run above, so the figure must describe that run.
    QVERIFY(figure.contains("q = 2"));
    QVERIFY(figure.contains("Boxes: "));
  }

  // The panel's way back, shown only while a file is open: the title, q and
  // settings of a window that never opened one, and then the same runs and
  // saves, byte for byte; the built-in problem takes any q again.
  void builtInProblemGoesBackToTheStart() {
    ShownForm form;
    ShownForm fresh;
    QPushButton* back = form->settings().builtInProblem();
    QVERIFY(back->isHidden());
    form->openProblem(kLine);
    QVERIFY(back->isVisible());
    runView(*form, View::Data, QStringLiteral("2"));
    clickFreeArea(*form);
    form->settings().rule()->setCurrentIndex(1);
    form->settings().resolution()->setValue(0.02);
    form->settings().rounding()->setCurrentIndex(1);
    QTest::mouseClick(back, Qt::LeftButton);

    QVERIFY(form->problem() == nullptr);
    QCOMPARE(form->windowTitle(), fresh->windowTitle());
    QCOMPARE(form->Edit1->text(), fresh->Edit1->text());
    RunRequest now;
    RunRequest start;
    form->settings().applyTo(now);
    fresh->settings().applyTo(start);
    QVERIFY(now.rule == start.rule && now.resolution == start.resolution &&
            now.rounding == start.rounding);
    QVERIFY(form->settings().isVisible());
    QVERIFY(back->isHidden());

    const QTemporaryDir dir;
    for (const View view : {View::Parameters, View::Data}) {
      runView(*form, view, QStringLiteral("2"));
      runView(*fresh, view, QStringLiteral("2"));
      const QString difference = describeDifference(form->picture(), fresh->picture());
      QVERIFY2(difference.isEmpty(), qPrintable(difference));
      const QString mine = dir.filePath(QStringLiteral("back.svg"));
      const QString theirs = dir.filePath(QStringLiteral("fresh.svg"));
      QVERIFY(form->saveRun(mine, true).ok());
      QVERIFY(fresh->saveRun(theirs, true).ok());
      QFile a(mine);
      QFile b(theirs);
      QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
      QVERIFY2(a.readAll() == b.readAll(), "the saved figures differ");
      clickFreeArea(*form);
      clickFreeArea(*fresh);
    }
    runView(*form, View::Parameters, QStringLiteral("13"));
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
  }

  // Under a decimal comma (as Qt's application object adopts it from a
  // German user's environment) a file reads, shows and draws as in the C
  // locale: 0.5 is never 0, 0.1 never "0,1".
  void commaLocaleShowsTheSame_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("q");
    // Qt's own language for the widgets; Egyptian Arabic writes other digits.
    QTest::addColumn<QLocale>("language");
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("document") << QStringLiteral(SIVIA_EXAMPLES_DIR "/document.json")
                              << QStringLiteral("2") << german;
    QTest::newRow("line") << kLine << QStringLiteral("2") << german;
    QTest::newRow("decimals") << QString() << QStringLiteral("0") << german;
    QTest::newRow("decimals, Arabic digits")
        << QString() << QStringLiteral("0") << QLocale(QLocale::Arabic, QLocale::Egypt);
  }
  void commaLocaleShowsTheSame() {
    QFETCH(QString, file);
    QFETCH(QString, q);
    QFETCH(QLocale, language);
    const QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (file.isEmpty()) {
      file = dir.filePath(QStringLiteral("p.json"));
      writeFile(file, R"({"name": "A line in decimals", "model": "p1 + p2*t - 0.5",
        "prior": {"p1": [-0.5, 1.5], "p2": [0.25, 1.75]}, "outliers": 0,
        "measurements": [[0.5, 0.25, 0.75], [1.5, 1.25, 2.5]], "resolution": 0.1})");
    }
    const QStringList inC = shownOf(file, q, dir.path());
    QVERIFY2(!inC.isEmpty() && inC.size() > 3, "nothing shown");
    const QLocale before;
    const comma::Scope german;
    if (!german.ok()) {
      QSKIP(german.reason().c_str());
    }
    QLocale::setDefault(language);
    const QStringList commas = shownOf(file, q, dir.path());
    QLocale::setDefault(before);
    QCOMPARE(commas.size(), inC.size());
    for (qsizetype i = 0; i < inC.size(); ++i) {
      QVERIFY2(commas[i] == inC[i], qPrintable(QStringLiteral("item %1: '%2' against '%3'")
                                                   .arg(i)
                                                   .arg(commas[i].left(200), inC[i].left(200))));
    }
  }

  // A change of problem keeps nothing of the last one's runs: the face
  // colour without a tooltip, no zoom line, nothing to save, the controls
  // back, the panel's way back laid out while a file is open, and the start
  // key steps the new problem on its whole prior.
  void changeOfProblemStartsAfresh_data() {
    QTest::addColumn<bool>("fileFirst");  // else the built-in problem first
    QTest::addColumn<bool>("zoom");
    QTest::addColumn<bool>("wholePriorKey");  // F3 after the zoom
    QTest::addColumn<bool>("openFile");       // else the built-in problem
    QTest::addColumn<bool>("panelFirst");     // F2 before the run
    QTest::newRow("a file after a run") << false << false << false << true << false;
    QTest::newRow("a file after a zoom") << false << true << false << true << false;
    QTest::newRow("a file after a zoom and F3") << false << true << true << true << false;
    // The zoom laid out in the open panel, then gone as the button comes.
    QTest::newRow("a file after a zoom and F3, panel open")
        << false << true << true << true << true;
    QTest::newRow("another file after a zoom") << true << true << false << true << false;
    QTest::newRow("built-in after a run on a file") << true << false << false << false << false;
    QTest::newRow("built-in after a zoom on a file") << true << true << false << false << false;
  }
  void changeOfProblemStartsAfresh() {
    QFETCH(bool, fileFirst);
    QFETCH(bool, zoom);
    QFETCH(bool, wholePriorKey);
    QFETCH(bool, openFile);
    QFETCH(bool, panelFirst);
    ShownForm form;
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    if (panelFirst) {
      QTest::keyClick(&*form, Qt::Key_F2);
      QVERIFY(form->settings().isVisible());
    }
    if (fileFirst) {
      form->openProblem(kLine);
    }
    runView(*form, View::Parameters, QStringLiteral("2"));
    if (zoom) {
      drag(*form, QPoint(100, 100), QPoint(300, 250));
      QVERIFY(form->settings().zoom().isVisible() == form->settings().isVisible());
    }
    if (wholePriorKey) {
      QTest::keyClick(&*form, kWholePriorKey);
    }
    if (openFile) {
      form->openProblem(kLine);
    } else {
      QTest::mouseClick(form->settings().builtInProblem(), Qt::LeftButton);
    }
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));

    const QRect picture(0, 0, form->ClientWidth(), form->ClientHeight());
    const QString face = describeNotUniform(form->picture(), picture, toRgb(clBtnFace));
    QVERIFY2(face.isEmpty(), qPrintable(face));
    QCOMPARE(form->tooltipAt(QPoint(200, 200)), QString());
    QVERIFY(!form->settings().zoom().isVisible());
    QVERIFY(!form->lastRun().has_value());
    QVERIFY(describeControls(*form, true).isEmpty());
    QPushButton* back = form->settings().builtInProblem();
    QCOMPARE(back->isVisible(), openFile);
    if (openFile) {
      // Laid out once the events are handled.
      QTRY_VERIFY2(back->height() >= back->sizeHint().height(), "the button's row is collapsed");
    }

    QTest::keyClick(&*form, StepKeys::kStart.key());
    QTest::keyClick(&*form, StepKeys::kToStart.key(), StepKeys::kToStart.keyboardModifiers());
    QVERIFY(form->stepping().active());
    const RunRequest& stepped = form->stepping().request();
    // The window holds no problem of its own for the built-in one.
    QVERIFY(stepped.problem == (form->problem() ? form->problem() : sharedBuiltInProblem()));
    QVERIFY(stepped.prior == wholePrior(stepped));
  }

  void dropOpensOneFile() {
    ShownForm form;
    // The same readable file twice: it is the number of files that gets the drop refused, not
    // their content. The single drop below then succeeds on the same form, so a refusal leaves no
    // trace.
    QVERIFY(!dropOn(*form, {kLine, kLine}));
    QVERIFY(form->problem() == nullptr);
    QVERIFY(dropOn(*form, {kLine}));
    QVERIFY(form->problem() != nullptr);
    QVERIFY(form.errors().messages().isEmpty());
  }
};

// Supplies main() with a QApplication. The moc include has to follow the class because Q_OBJECT is
// used in a .cpp file.
QTEST_MAIN(FormProblemTest)
#include "FormProblemTest.moc"
