// The window program's own code, as main runs it: `sivia FILE` after a Qt
// option (Qt takes "-style fusion" out first) opens FILE, or reports it in
// one line and opens the built-in problem.
//   WindowProgramTest FILE opens|refuses
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: WindowProgramTest FILE opens|refuses\n", stderr);
    return 2;
  }
  const bool opens = std::strcmp(argv[2], "opens") == 0;
  char program[] = "sivia";
  char style[] = "-style";
  char fusion[] = "fusion";
  std::vector<char*> args{program, style, fusion, argv[1], nullptr};
  int count = 4;
  QApplication application(count, args.data());

  QStringList messages;
  setErrorReporter([&messages](const QString& message) { messages << message; });
  QString title;
  QString q;
  bool problem = false;
  // Once the window runs its events: what it opened with, then closed.
  QTimer::singleShot(0, [&] {
    if (Form1 != nullptr) {
      title = Form1->windowTitle();
      q = Form1->Edit1->text();
      problem = Form1->problem() != nullptr;
      Form1->close();
    }
  });
  const int status = runWindowProgram();

  const QString file = QString::fromLocal8Bit(argv[1]);
  QStringList failures;
  if (status != 0) {
    failures << QStringLiteral("status %1").arg(status);
  }
  if (opens) {
    if (!problem || !messages.isEmpty()) {
      failures << QStringLiteral("the file was not opened: ") + messages.join(u'\n');
    }
    if (!title.endsWith(QStringLiteral(" \u2014 Form1")) ||
        title == QStringLiteral(" \u2014 Form1")) {
      failures << QStringLiteral("title '%1' names no problem").arg(title);
    }
  } else {
    if (problem || title != QStringLiteral("Form1") || q != QStringLiteral("0")) {
      failures << QStringLiteral("a refused file changed the window: '%1', q %2").arg(title, q);
    }
    if (messages.size() != 1 || !messages.first().contains(file) ||
        messages.first().contains(u'\n')) {
      failures << QStringLiteral("not one line naming the file: ") + messages.join(u'|');
    }
  }
  for (const QString& failure : failures) {
    std::fprintf(stderr, "FAIL %s\n", qPrintable(failure));
  }
  std::printf("%s: %s, title '%s'\n", argv[1], failures.isEmpty() ? "passed" : "failed",
              qPrintable(title));
  return failures.isEmpty() ? 0 : 1;
}
