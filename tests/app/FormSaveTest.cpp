// The window's saves in every format, and its animation: the last run drawn
// again, the very file that sivia-render writes for the same run and size.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "FormTestSupport.h"
#include "animation/Animate.h"
#include "render/Render.h"
#include "support/Pictures.h"
#include "support/RenderRun.h"

namespace {

// A file that can't be opened and a file with no bytes both come back as an empty array. Two
// failed reads would therefore compare equal, which is why the tests check that the expected or
// the saved bytes are not empty before they compare them.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The renderer's file for the view, q and client size (with frames its
// --animate GIF of that many); empty on failure.
QByteArray rendered(View view, int q, QSize size, const QString& path, bool figure,
                    int frames = 0) {
  // The list is a full command line, program name first, because renderMain is called here as a
  // plain function. For the data view with q = 1, 680x441 and 12 frames it reads --view data
  // --outliers 1 --size 680x441 --animate path --frames 12, with --figure after it if asked.
  QStringList args{QStringLiteral("sivia-render"),
                   QStringLiteral("--view"),
                   view == View::Parameters ? QStringLiteral("parameters") : QStringLiteral("data"),
                   QStringLiteral("--outliers"),
                   QString::number(q),
                   QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                   frames > 0 ? QStringLiteral("--animate") : QStringLiteral("--output"),
                   path};
  // Zero, the default, means a still picture: the path then follows --output and no frame count is
  // passed. The value 0 can't stand for an animation without frames here; that case is tried on
  // the window alone, in refusals.
  if (frames > 0) {
    args << QStringLiteral("--frames") << QString::number(frames);
  }
  if (figure) {
    args << QStringLiteral("--figure");
  }
  // Whatever the renderer prints goes to temporary files that vanish when closed, so it doesn't
  // mix with the test's own output. Only the exit status is used, and the file is read only when
  // that is 0, so a partly written file from a failed run is never taken as the expected one.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = renderMain(args, out, err);
  std::fclose(out);
  std::fclose(err);
  return status == 0 ? contents(path) : QByteArray();
}

// The installed renderer's file, run as its own process (a core or a GUI
// application of its own, not this test's); empty on failure.
QByteArray renderedByTheBinary(const QStringList& options, const QString& path) {
  QProcess process;
  // The options are copied before the output path is added, so the caller's list stays as it was.
  // The path comes last, after any --figure.
  process.start(QStringLiteral(SIVIA_RENDER_BINARY), QStringList(options)
                                                         << QStringLiteral("--output") << path);
  // The wait is limited to 60 seconds and also fails when the program can't be started. A crash is
  // checked apart from the exit code, since the code means something only after a normal exit.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    // The empty result only tells the caller that something failed; the reason the program gave on
    // its error stream would be lost without this line.
    qWarning("sivia-render: %s", process.readAllStandardError().constData());
    return {};
  }
  return contents(path);
}

// Empty when equal; else where the bytes part, with a little of each.
QString describeBytes(const QByteArray& actual, const QByteArray& expected) {
  if (actual == expected) {
    return {};
  }
  // Stops at the first unequal byte or at the end of the shorter array. For "abc" against "abd" it
  // ends at 2; for "ab" against "abc" it also ends at 2, and the excerpt of the shorter one is
  // then empty.
  qsizetype at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  const auto excerpt = [at](const QByteArray& bytes) {
    // Shows at most 48 bytes from the point of difference. Percent encoding makes binary formats
    // such as PNG printable, while the listed characters stay as they are so that SVG markup can
    // still be read.
    return QString::fromLatin1(bytes.mid(at, 48).toPercentEncoding(" /<>=.,:;\""));
  };
  // Both excerpts go into one arg call on purpose. They may hold sequences such as %20 or %3, and
  // a second chained call would take those for place markers and put text in the wrong spot; a
  // single call fills %2 and %3 in one pass.
  return QStringLiteral("not the renderer's file: from byte %1, %2 against %3")
      .arg(at)
      .arg(excerpt(actual), excerpt(expected));
}

// PDFs differ in their creation date alone.
QByteArray comparable(const QString& name, const QByteArray& bytes) {
  // The format is told from the file name, not from the bytes. Both sides of a comparison must go
  // through this function, or a PDF with its date removed would be held against one that still has
  // it.
  return name.endsWith(QLatin1StringView(".pdf")) ? pictures::withoutCreationDate(bytes) : bytes;
}

}  // namespace

// Checks that what the window saves is byte for byte what the renderer produces for the same view,
// count, size and options. A typical test runs a view in a shown form, saves into a temporary
// folder, has the renderer write its own file beside it and compares the two; the others check
// that a refused save gives the right message and leaves no file. Every test builds its own form
// and folder, so they don't depend on each other's order. The save calls report through messageOf,
// where empty text means success.
class FormSaveTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this slot first and then runs the test of the same name without _data once for
  // each row. The plain strings in the rows are stored as QString, which is what the name column
  // needs.
  void savedRunIsTheRenderersFile_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("figure");
    QTest::newRow("parameters svg") << View::Parameters << 3 << "p.svg" << false;
    QTest::newRow("parameters pdf") << View::Parameters << 2 << "p.pdf" << false;
    QTest::newRow("data svg") << View::Data << 1 << "d.svg" << false;
    QTest::newRow("parameters figure png") << View::Parameters << 2 << "f.png" << true;
    QTest::newRow("parameters figure svg") << View::Parameters << 0 << "f.svg" << true;
    QTest::newRow("data figure pdf") << View::Data << 1 << "f.pdf" << true;
    QTest::newRow("plain png drawn again") << View::Data << 2 << "d.png" << false;
  }

  void savedRunIsTheRenderersFile() {
    QFETCH(View, view);
    QFETCH(int, q);
    QFETCH(QString, name);
    QFETCH(bool, figure);
    ShownForm form;
    runView(*form, view, QString::number(q));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved-") + name);
    const QString error = messageOf(form->saveRun(saved, figure));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The renderer gets the size the form has after the run, not a fixed one, so the comparison
    // holds whatever size the window system gave the form. The prefixes saved- and rendered- keep
    // the two files apart in one folder.
    const QByteArray expected =
        rendered(view, q, form->size(), dir.filePath(QStringLiteral("rendered-") + name), figure);
    QVERIFY(!expected.isEmpty());
    // Compared with QVERIFY because the contents may be large and binary; a failure here says only
    // that they differ. For SVG and PNG the bytes must match exactly, for PDF all but the creation
    // date.
    QVERIFY(comparable(name, contents(saved)) == comparable(name, expected));
  }

  // A problem file's run with a setting changed in the panel, saved as a
  // figure: the renderer's figure of that problem with the same settings.
  void savedProblemFigureIsTheRenderersFile_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("example");
    QTest::addColumn<int>("q");
    // The integers are positions in the panel's lists and are turned into renderer words further
    // down. The first row has rule 1 and rounding 0, so it must match a run with --rule at-most
    // --rounding nearest.
    QTest::addColumn<int>("rule");      // index in the panel: exactly, at most
    QTest::addColumn<int>("rounding");  // to nearest, outward
    QTest::addColumn<QString>("name");
    QTest::newRow("line, at most, svg")
        << View::Parameters << "line.json" << 2 << 1 << 0 << "l.svg";
    QTest::newRow("line data, outward, png") << View::Data << "line.json" << 2 << 0 << 1 << "l.png";
    QTest::newRow("exponential, exactly, pdf")
        << View::Parameters << "exponential.json" << 1 << 0 << 1 << "e.pdf";
  }
  void savedProblemFigureIsTheRenderersFile() {
    QFETCH(View, view);
    QFETCH(QString, example);
    QFETCH(int, q);
    QFETCH(int, rule);
    QFETCH(int, rounding);
    QFETCH(QString, name);
    const QString file = QStringLiteral(SIVIA_EXAMPLES_DIR "/") + example;
    ShownForm form;
    // The problem is opened before the panel is set, and the panel is set before the run, since
    // the run has to use both. The check for a null problem stops the test here if the file did
    // not load, rather than at a puzzling difference between pictures.
    form->openProblem(file);
    QVERIFY(form->problem() != nullptr);
    form->settings().rule()->setCurrentIndex(rule);
    // The same 0.05 is passed as text to --resolution below; changing one without the other makes
    // the files differ.
    form->settings().resolution()->setValue(0.05);
    form->settings().rounding()->setCurrentIndex(rounding);
    runView(*form, view, QString::number(q));
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved-") + name);
    const QString error = messageOf(form->saveRun(saved, true));
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QString path = dir.filePath(QStringLiteral("rendered-") + name);
    // This helper gives back the status and the error text, so a failed renderer run is reported
    // with its own message. The size is the client area's, as the form with its settings may be
    // larger than the picture.
    const renderrun::Outcome run = renderrun::runRender(
        {QStringLiteral("--problem"), file, QStringLiteral("--view"),
         view == View::Parameters ? QStringLiteral("parameters") : QStringLiteral("data"),
         QStringLiteral("--outliers"), QString::number(q), QStringLiteral("--rule"),
         rule == 1 ? QStringLiteral("at-most") : QStringLiteral("exactly"),
         QStringLiteral("--resolution"), QStringLiteral("0.05"), QStringLiteral("--rounding"),
         rounding == 1 ? QStringLiteral("outward") : QStringLiteral("nearest"),
         QStringLiteral("--size"),
         QStringLiteral("%1x%2").arg(form->ClientWidth()).arg(form->ClientHeight()),
         QStringLiteral("--figure"), QStringLiteral("--output"), path});
    QVERIFY2(run.status == 0, run.err.c_str());
    const QByteArray expected = contents(path);
    QVERIFY(!expected.isEmpty());
    QVERIFY2(comparable(name, contents(saved)) == comparable(name, expected),
             "the saved figure is not the renderer's");
  }

  // Against the renderer run as its own program, not in this process: a
  // plain PNG, drawn again or copied from the window, records the
  // renderer's resolution, and a figure's text is the renderer's glyphs.
  void savedFileIsTheRendererProgramsFile_data() {
    // No row is a PDF, because this test compares the raw bytes and the creation date alone would
    // make two PDFs differ.
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("name");
    // "plain" saveRun, "window" savePicture, "figure" saveRun as the figure
    QTest::addColumn<QString>("how");
    QTest::newRow("png plain, drawn again") << View::Parameters << "p.png"
                                            << "plain";
    QTest::newRow("png plain, the window's picture") << View::Data << "w.png"
                                                     << "window";
    QTest::newRow("png figure") << View::Parameters << "f.png"
                                << "figure";
    QTest::newRow("svg figure, parameters") << View::Parameters << "f.svg"
                                            << "figure";
    QTest::newRow("svg figure, data") << View::Data << "d.svg"
                                      << "figure";
  }
  void savedFileIsTheRendererProgramsFile() {
    QFETCH(View, view);
    QFETCH(QString, name);
    QFETCH(QString, how);
    // As the window program runs, at its screen's resolution, not the 96
    // dpi that Qt Test fixes.
    const bool fixedDpi = QCoreApplication::testAttribute(Qt::AA_Use96Dpi);
    // This has to happen before the form is created below, so that the form and its run work at
    // the screen's resolution. The old value is read first, because the attribute belongs to the
    // whole process and the later tests expect it back.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
    const QFont startFont = QApplication::font();
    if (QByteArrayView(QTest::currentDataTag()).contains("application font")) {
      QFont desktop(QStringLiteral("DejaVu Serif"));
      desktop.setPointSize(11);
      desktop.setWeight(QFont::DemiBold);
      desktop.setStretch(QFont::SemiExpanded);
      desktop.setItalic(true);
      desktop.setLetterSpacing(QFont::PercentageSpacing, 110);
      desktop.setStyleName(QStringLiteral("Regular"));
      QApplication::setFont(desktop);
    }
    // A failing QVERIFY2 returns from the function at once, so the restoring can't simply stand at
    // the end. As the guard is declared before the form, it runs after the form is destroyed, and
    // the form never sees the settings change back.
    const auto restore = qScopeGuard([&] {
      QApplication::setFont(startFont);
      QCoreApplication::setAttribute(Qt::AA_Use96Dpi, fixedDpi);
    });
    ShownForm form;
    runView(*form, view, QStringLiteral("2"));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved-") + name);
    // The "window" way copies the picture already shown, the other two draw the run again. "plain"
    // and "window" are both held against the renderer's file without --figure, so both ways of
    // saving must give the same kind of PNG.
    const QString error = messageOf(how == QLatin1StringView("window")
                                        ? form->savePicture(saved)
                                        : form->saveRun(saved, how == QLatin1StringView("figure")));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList options{
        QStringLiteral("--view"),
        view == View::Parameters ? QStringLiteral("parameters") : QStringLiteral("data"),
        QStringLiteral("--outliers"),
        QStringLiteral("2"),
        QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(form->width()).arg(form->height())};
    if (how == QLatin1StringView("figure")) {
      options << QStringLiteral("--figure");
    }
    const QByteArray expected =
        renderedByTheBinary(options, dir.filePath(QStringLiteral("rendered-") + name));
    QVERIFY(!expected.isEmpty());
    // Gives the place of the first difference, which in an SVG often shows directly which element
    // or attribute is off.
    const QString difference = describeBytes(contents(saved), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
  }

  // The dialog's filter picks the figure, and the format's extension for a
  // name typed without one.
  void ctrlSWithTheFigureFilter() {
    ShownForm form;
    runView(*form, View::Parameters, QStringLiteral("2"));
    // Keyboard shortcuts of a window work only while it is active, and activation is up to the
    // window system, so the test waits for it before sending the key.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    const QTemporaryDir dir;
    const QString filter = QStringLiteral("Annotated figure, SVG (*.svg)");
    // A modal dialog runs its own event loop, and keyClick doesn't return until it is closed. Only
    // something that fires inside that loop can fill in the dialog, hence a timer started before
    // the key is sent.
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        // Typed in, as a user would, after choosing the filter.
        dialog->selectNameFilter(filter);
        // fileNameEdit is the object name of the name field in Qt's own file dialog.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(dir.filePath(QStringLiteral("figure")));
        }
        // QFileDialog keeps accept protected, but the call is virtual, so going through the base
        // class still runs the file dialog's version, with its handling of the typed name.
        static_cast<QDialog*>(dialog)->accept();  // public there
      }
    });
    chooser.start(10);
    QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier);
    // Stopped as soon as the dialog is done, so that the timer can't act on anything modal that
    // appears later.
    chooser.stop();
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    // Only "figure" was typed, so finding figure.svg shows that the extension came from the chosen
    // filter.
    const QByteArray saved = contents(dir.filePath(QStringLiteral("figure.svg")));
    QVERIFY(!saved.isEmpty());
    QVERIFY(saved == rendered(View::Parameters, 2, form->size(),
                              dir.filePath(QStringLiteral("rendered.svg")), true));
  }

  void savedAnimationIsTheRenderersFile_data() {
    QTest::addColumn<View>("view");
    QTest::addColumn<int>("q");
    QTest::addColumn<bool>("figure");
    QTest::addColumn<int>("frames");
    // The rows cover the default number of frames and two others, plain and as a figure. A save
    // that ignored the count it was given would fail on the rows with 12 and 3.
    QTest::newRow("parameters") << View::Parameters << 2 << false << kDefaultFrames;
    QTest::newRow("data figure") << View::Data << 1 << true << 12;
    QTest::newRow("parameters figure, prior decided at once") << View::Parameters << 0 << true << 3;
  }

  void savedAnimationIsTheRenderersFile() {
    QFETCH(View, view);
    QFETCH(int, q);
    QFETCH(bool, figure);
    QFETCH(int, frames);
    ShownForm form;
    runView(*form, view, QString::number(q));
    const QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.gif"));
    const QString error = messageOf(form->saveAnimation(saved, figure, frames));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The frame count is above 0 in every row, so this call takes the --animate path of rendered.
    // GIF files are compared without comparable, as no part of them is allowed to differ.
    const QByteArray expected = rendered(
        view, q, form->size(), dir.filePath(QStringLiteral("rendered.gif")), figure, frames);
    QVERIFY(!expected.isEmpty());
    QVERIFY(contents(saved) == expected);
  }

  // The panel's button asks for the name; the filter picks the figure, the
  // panel's count the frames, and a name typed without an extension gets
  // .gif. Before any run it says there is nothing to save, without asking.
  void saveAnimationButton_data() {
    QTest::addColumn<bool>("run");
    QTest::newRow("after a run") << true;
    QTest::newRow("before any run") << false;
  }

  void saveAnimationButton() {
    QFETCH(bool, run);
    ShownForm form;
    if (run) {
      runView(*form, View::Parameters, QStringLiteral("2"));
    }
    form->toggleSettings();
    // First checks what the panel starts with, then sets another value. With 7 frames in the saved
    // file, the comparison at the end can succeed only if the button reads the panel's count.
    QCOMPARE(form->settings().animationFrames()->value(), kDefaultFrames);
    form->settings().animationFrames()->setValue(7);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&*form));
    const QTemporaryDir dir;
    bool dialogShown = false;
    QTimer chooser;
    // The timer runs in the row without a run as well. Should a dialog open there against
    // expectation, it is noted and closed, and the test fails with a message instead of waiting
    // for ever in the dialog.
    connect(&chooser, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        dialogShown = true;
        dialog->selectNameFilter(QStringLiteral("Annotated figure, animated GIF (*.gif)"));
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
          name->setText(dir.filePath(QStringLiteral("building")));
        }
        static_cast<QDialog*>(dialog)->accept();  // public there
      }
    });
    chooser.start(10);
    QTest::mouseClick(form->settings().saveAnimation(), Qt::LeftButton);
    chooser.stop();
    if (!run) {
      // Told, as no error.
      QCOMPARE(form.errors().information(), QStringList{TForm1::nothingToSave()});
      QCOMPARE(form.errors().messages(), QStringList());
      QVERIFY2(!dialogShown, "asked for a name with nothing to save");
      QVERIFY(QDir(dir.path()).isEmpty());
      return;
    }
    QVERIFY2(form.errors().messages().isEmpty(), qPrintable(form.errors().messages().join('\n')));
    // The name typed was "building", so this path also checks that .gif was added.
    const QByteArray saved = contents(dir.filePath(QStringLiteral("building.gif")));
    QVERIFY(!saved.isEmpty());
    // The picture's size: the panel is beside it.
    QVERIFY(saved == rendered(View::Parameters, 2, QSize(form->ClientWidth(), form->ClientHeight()),
                              dir.filePath(QStringLiteral("rendered.gif")), true, 7));
  }

  // Before any run the window shows only its face: every format, plain or
  // figure, through the dialog or not, refuses with one message (the
  // dialog's as information, not an error) and writes nothing.
  void nothingToSaveBeforeAnyRun_data() {
    // A row's filter text decides which way of saving is tried; any text other than the three
    // short marks is a filter of the Ctrl+S dialog. The figure column counts only for saveRun and
    // saveAnimation, as the dialog rows express it through their filter.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("figure");
    // empty: saveRun, "-": savePicture, "gif": saveAnimation
    QTest::addColumn<QString>("filter");
    QTest::newRow("savePicture png") << "p.png" << false << "-";
    QTest::newRow("saveRun png") << "p.png" << false << "";
    QTest::newRow("saveRun svg") << "p.svg" << false << "";
    QTest::newRow("saveRun figure pdf") << "p.pdf" << true << "";
    // With no run, even an unknown extension must give the nothing-to-save message, so that check
    // comes before the one for the format. After a run, the same name p.jpg is refused for its
    // extension, as the first row of refusals shows.
    QTest::newRow("saveRun unknown extension") << "p.jpg" << false << "";
    QTest::newRow("Ctrl+S png") << "p.png" << false << "PNG images (*.png)";
    QTest::newRow("Ctrl+S svg") << "p.svg" << false << "SVG drawings (*.svg)";
    QTest::newRow("Ctrl+S figure png") << "p.png" << true << "Annotated figure, PNG (*.png)";
    QTest::newRow("Ctrl+S figure pdf") << "p.pdf" << true << "Annotated figure, PDF (*.pdf)";
    QTest::newRow("saveAnimation") << "p.gif" << false << "gif";
    QTest::newRow("saveAnimation figure") << "p.gif" << true << "gif";
  }

  void nothingToSaveBeforeAnyRun() {
    QFETCH(QString, name);
    QFETCH(bool, figure);
    QFETCH(QString, filter);
    ShownForm form;
    const QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Collects the outcome of every way of saving in one list, so that a single comparison at the
    // end covers them all. A direct call adds the message it returned, even an empty one; the
    // dialog way replaces the list with the recorded information boxes.
    QStringList errors;
    bool dialogShown = false;
    if (filter == u'-') {
      errors << messageOf(form->savePicture(path));
    } else if (filter.isEmpty()) {
      errors << messageOf(form->saveRun(path, figure));
    } else if (filter == QLatin1StringView("gif")) {
      errors << messageOf(form->saveAnimation(path, figure, kDefaultFrames));
    } else {
      form->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&*form));
      // Should a dialog open, the name is given as a user would.
      QTimer chooser;
      connect(&chooser, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          dialogShown = true;
          dialog->selectNameFilter(filter);
          if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setText(path);
          }
          static_cast<QDialog*>(dialog)->accept();  // public there
        }
      });
      // No dialog is expected here. The timer is there so that one opened by mistake closes and
      // sets dialogShown, rather than blocking keyClick.
      chooser.start(10);
      QTest::keyClick(&*form, Qt::Key_S, Qt::ControlModifier);
      chooser.stop();
      // Told in an information box: nothing went wrong.
      QCOMPARE(form.errors().messages(), QStringList());
      errors = form.errors().information();
    }
    // Comparing whole lists checks the number too: a missing message or a second one fails just as
    // a wrong text does.
    QCOMPARE(errors, QStringList{TForm1::nothingToSave()});
    QVERIFY2(!dialogShown, "asked for a name with nothing to save");
    // The folder was empty when created, so this catches a file under any name, including one with
    // an extension added.
    QVERIFY(QDir(dir.path()).isEmpty());
  }

  void refusals_data() {
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("name");
    // Only a part of the message is fixed, the part that helps the user: the formats allowed, the
    // buttons to press, the path that failed or the range of frames. The rest of the wording can
    // change without breaking the test.
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown extension") << true << "p.jpg"
                                       << ".png, .svg, .pdf";
    QTest::newRow("before any run") << false << "p.svg"
                                    << "Parameters or Data";
    // The temporary folder is new and nothing creates "missing" in it, so the path can't be
    // written on any platform.
    QTest::newRow("missing folder") << true << "missing/p.svg"
                                    << "missing/p.svg";
    QTest::newRow("animation, missing folder") << true << "missing/p.gif"
                                               << "missing/p.gif";
    QTest::newRow("animation, no frames") << true << "p.gif"
                                          << "cannot animate 0 frames: from 1 to 1000";
  }

  void refusals() {
    QFETCH(bool, run);
    QFETCH(QString, name);
    QFETCH(QString, mentions);
    ShownForm form;
    if (run) {
      runView(*form, View::Parameters, QStringLiteral("1"));
    }
    const QTemporaryDir dir;
    // The row's tag selects the count: "animation, no frames" gives 0, one below the lowest number
    // allowed, and every other row the default. Renaming that row would silently turn it into an
    // ordinary animation, which would then fail for lack of a message.
    const int frames =
        QByteArrayView(QTest::currentDataTag()).contains("no frames") ? 0 : kDefaultFrames;
    // The extension picks the call: .gif goes to saveAnimation, everything else to saveRun, in
    // both cases as a figure.
    const QString error = name.endsWith(QLatin1StringView(".gif"))
                              ? messageOf(form->saveAnimation(dir.filePath(name), true, frames))
                              : messageOf(form->saveRun(dir.filePath(name), true));
    QVERIFY2(error.contains(mentions), qPrintable(error));
    // A refusal must not leave an empty or partial file behind. This matters most for the row
    // without frames, where the folder exists and the name is good.
    QVERIFY(!QFile::exists(dir.filePath(name)));
  }
};

// Supplies main with an application object and runs the private slots. As the class with Q_OBJECT
// is defined in a source file and not in a header, its generated moc code has to be included after
// it, or the program would not link.
QTEST_MAIN(FormSaveTest)
#include "FormSaveTest.moc"
