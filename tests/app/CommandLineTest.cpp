// The window program's --help and --version: answered on standard output
// before Qt starts, with a display or without one.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "WindowProcess.h"
#include "app/CommandLine.h"
#include "app/SaveChoices.h"

// Starts the window program as a child process through runWindow and judges it from outside, by
// whether it finished, its exit status and its two output streams. Most tests are table-driven: a
// _data slot fills rows of arguments and expected results, and Qt Test then calls the slot of the
// same name once per row, which fetches the columns by name. Rows that differ only in the
// offscreen flag expect the same answer, which shows that no display is needed for it. The last
// test stands alone and sends standard output to a device it makes itself.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void answersWithoutOpeningTheWindow_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("offscreen");
    // Four spellings by two display settings give eight rows.
    for (const char* argument : {"--help", "-h", "--version", "-v"}) {
      for (const bool offscreen : {false, true}) {
        QTest::addRow("%s %s", argument, offscreen ? "offscreen" : "no display")
            << QString::fromLatin1(argument) << offscreen;
      }
    }
  }

  void answersWithoutOpeningTheWindow() {
    QFETCH(QString, argument);
    QFETCH(bool, offscreen);
    const WindowRun run = runWindow({argument}, offscreen);
    // Checked first, because a status and output mean little for a process that did not end by
    // itself.
    QVERIFY2(run.finished, "did not end (the window opened?) or crashed: " + run.err);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    // Tells the two kinds of answer apart by a letter: "--version" and "-v" contain a v, "--help"
    // and "-h" do not.
    if (argument.contains(u'v')) {
      QCOMPARE(run.out, QByteArray("sivia " SIVIA_VERSION "\n"));
      return;
    }
    QVERIFY2(run.out.startsWith("Usage: sivia "), run.out.constData());
    // The list is one wrapped paragraph.
    const QByteArray words = run.out.simplified();
    // simplified() has turned each line break and run of spaces into one space, so a filter
    // wrapped across two lines of the help is still found.
    for (const SaveChoice& choice : kSaveChoices) {
      QVERIFY2(words.contains(choice.filter), choice.filter);
    }
    for (const char* option : {"--help", "--version", "-platform"}) {
      QVERIFY2(run.out.contains(option), option);
    }
  }

  // --check reads the file as the window opens it and says what it would
  // run, with no display as on the offscreen platform; a file it refuses is
  // the reader's one line and status 2; nothing opens either way.
  void checkSaysWhatTheWindowWouldRun_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");  // what standard error starts with
    QTest::addColumn<bool>("offscreen");
    const QString line = QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json");
    const QByteArray lineText =
        "problem: A straight line through twelve points, two of them gross outliers\n"
        "model: y = p1 + p2*t, 12 measurements\n"
        "prior: [-1, 3] x [0, 1]\n"
        "first run: q = 2 (exactly), resolution 0.005, rounding outward\n";
    const QString exponential = QStringLiteral(SIVIA_EXAMPLES_DIR "/exponential.json");
    const QByteArray exponentialText =
        "problem: Two exponentials, ten measurements\n"
        "model: y = 20*exp(-p1*t) - 8*exp(-p2*t), 10 measurements\n"
        "prior: [0, 1] x [0, 1]\n"
        "first run: q = 0 (at-most), resolution 0.005, rounding outward\n";
    // This source file serves as input that exists and can be read but is not a problem file.
    const QString bad = QStringLiteral(SIVIA_SOURCE_DIR "/tests/app/CommandLineTest.cpp");
    for (const bool offscreen : {false, true}) {
      const char* where = offscreen ? "offscreen" : "no display";
      QTest::addRow("line, %s", where)
          << QStringList{"--check", line} << 0 << lineText << QByteArray() << offscreen;
      QTest::addRow("exponential, %s", where) << QStringList{"--check", exponential} << 0
                                              << exponentialText << QByteArray() << offscreen;
      // The expected error stops at the colon after the path, so the row does not depend on where
      // or how the reader rejects the text.
      QTest::addRow("not a problem, %s", where) << QStringList{"--check", bad} << 2 << QByteArray()
                                                << ("sivia: " + bad.toUtf8() + ":") << offscreen;
    }
    QTest::newRow("no such file") << QStringList{"--check", "/nonexistent/p.json"} << 2
                                  << QByteArray()
                                  << QByteArray("sivia: cannot read '/nonexistent/p.json': ")
                                  << false;
    QTest::newRow("no file") << QStringList{"--check"} << 2 << QByteArray()
                             << QByteArray("sivia: --check needs a problem file") << false;
    // Named pipes with no writer, refused at once rather than waited on.
    QVERIFY(scratch_.isValid());
    const QString pipe = scratch_.filePath(QStringLiteral("pipe"));
    // Qt Test calls this function once, before the rows run; a second mkfifo on the same path
    // would fail.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString csvPipe = scratch_.filePath(QStringLiteral("csv.json"));
    QFile csv(csvPipe);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // The measurements are named relative to the problem file, yet the error expected below gives
    // the pipe's full path in the same directory.
    csv.write(R"({"model": "p1", "prior": {"p1": [0, 1], "p2": [0, 1]}, "measurements": "pipe"})");
    csv.close();
    QTest::newRow("a pipe with no writer")
        << QStringList{"--check", pipe} << 2 << QByteArray()
        << ("sivia: cannot read '" + pipe.toUtf8() + "': a pipe with no writer") << false;
    // The position 1:72 is the opening quote of "pipe" in the JSON written above, counting columns
    // from 1: the key "measurements" fills columns 56 to 69, then come the colon and a space. Any
    // edit to that text before the value moves it.
    QTest::newRow("a CSV pipe with no writer")
        << QStringList{"--check", csvPipe} << 2 << QByteArray()
        << ("sivia: " + csvPipe.toUtf8() + ":1:72: measurements: cannot read '" + pipe.toUtf8() +
            "': a pipe with no writer")
        << false;
  }

  void checkSaysWhatTheWindowWouldRun() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(bool, offscreen);
    const WindowRun run = runWindow(args, offscreen);
    QVERIFY2(run.finished, "did not end (the window opened?) or crashed: " + run.err);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    // A row with an expected error wants exactly one line beginning with it; a row without one
    // wants no line.
    QVERIFY2(run.err.startsWith(err) && run.err.count('\n') == (err.isEmpty() ? 0 : 1),
             run.err.constData());
  }

  // Without a display the window says so in one line, with the way to draw
  // off screen, and ends with status 2: not Qt's abort and its advice to
  // reinstall.
  void saysThereIsNoDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("a problem file") << QStringList{QStringLiteral(SIVIA_EXAMPLES_DIR "/line.json")};
    // The option and its value are separate arguments, as on a command line.
    QTest::newRow("a Qt option") << QStringList{QStringLiteral("-style"), QStringLiteral("fusion")};
  }
  void saysThereIsNoDisplay() {
    QFETCH(QStringList, args);
    const WindowRun run = runWindow(args, false);
    QVERIFY2(run.finished, "did not end, or crashed: " + run.err);
    QCOMPARE(run.status, kNoDisplayStatus);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray::fromStdString(noDisplayText()));
    QCOMPARE(run.err.count('\n'), 1);
    // The comparison above follows whatever noDisplayText() returns; these words are spelled out
    // here so that a rewording cannot silently drop them.
    for (const char* words : {"no display", "sivia-render --view parameters"}) {
      QVERIFY2(run.err.contains(words), words);
    }
  }

  // A full standard output (a device node of the test's own) is an error.
  void reportsAFullStandardOutput() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString full = dir.filePath(QStringLiteral("full"));
    // The user check comes first, so mknod is not even tried without root. A nonzero result also
    // covers a mknod that cannot be started or is refused, and skips the test too.
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("mknod"), {full, QStringLiteral("c"), QStringLiteral("1"),
                                                    QStringLiteral("7")}) != 0) {
      QSKIP("mknod needs root");
    }
    const WindowRun run = runWindow({QStringLiteral("--help")}, false, full);
    QVERIFY(run.finished);
    // A failed write ends with 1, apart from the 2 of a refused file.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("sivia: ") && run.err.contains("No space left on device") &&
                 run.err.count('\n') == 1,
             run.err.constData());
  }

 private:
  // A member because the pipes are made in the _data slot and used later by the rows; a local
  // directory would be deleted when that slot returned.
  QTemporaryDir scratch_;
};

// Creates a QCoreApplication only, so the test program itself runs without a display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
