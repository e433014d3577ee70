// The window program's --help and --version: answered on standard output
// before Qt starts, with a display or without one.
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "app/SaveChoices.h"

namespace {

struct Run {
  bool finished = false;
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// The window binary with the arguments; with no display at all, or on the
// offscreen platform, where a window that opens would never end by itself.
Run runWindow(const QStringList& args, bool offscreen, const QString& outFile = QString()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    env.remove(QString::fromLatin1(name));
  }
  if (offscreen) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  }
  QProcess process;
  process.setProcessEnvironment(env);
  if (!outFile.isEmpty()) {
    process.setStandardOutputFile(outFile);
  }
  process.start(QStringLiteral(SIVIA_WINDOW_BINARY), args);
  Run run;
  run.finished = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit;
  if (!run.finished) {
    process.kill();
    process.waitForFinished();
  }
  run.status = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void answersWithoutOpeningTheWindow_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("offscreen");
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
    const Run run = runWindow({argument}, offscreen);
    QVERIFY2(run.finished, "did not end (the window opened?) or crashed: " + run.err);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray());
    if (argument.contains(u'v')) {
      QCOMPARE(run.out, QByteArray("sivia " SIVIA_VERSION "\n"));
      return;
    }
    QVERIFY2(run.out.startsWith("Usage: sivia "), run.out.constData());
    // The list is one wrapped paragraph.
    const QByteArray words = run.out.simplified();
    for (const SaveChoice& choice : kSaveChoices) {
      QVERIFY2(words.contains(choice.filter), choice.filter);
    }
    for (const char* option : {"--help", "--version", "-platform"}) {
      QVERIFY2(run.out.contains(option), option);
    }
  }

  // A full standard output (a device node of the test's own) is an error.
  void reportsAFullStandardOutput() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString full = dir.filePath(QStringLiteral("full"));
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("mknod"), {full, QStringLiteral("c"), QStringLiteral("1"),
                                                    QStringLiteral("7")}) != 0) {
      QSKIP("mknod needs root");
    }
    const Run run = runWindow({QStringLiteral("--help")}, false, full);
    QVERIFY(run.finished);
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.startsWith("sivia: ") && run.err.contains("No space left on device") &&
                 run.err.count('\n') == 1,
             run.err.constData());
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
