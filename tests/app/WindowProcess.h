#pragma once

// The window binary run as a process, for the tests of its command line.
// SIVIA_WINDOW_BINARY names it.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct WindowRun {
  bool finished = false;  // ended by itself, without a crash
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// The window binary with the arguments; with no display at all, or on the
// offscreen platform, where a window that opens would never end by itself.
// With outFile, standard output goes there.
inline WindowRun runWindow(const QStringList& args, bool offscreen,
                           const QString& outFile = QString()) {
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
  WindowRun run;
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
