#include <csignal>
#include <cstdio>

#include <QString>
#include <QStringList>

#include "output/OutputFile.h"
#include "render/Application.h"
#include "render/Render.h"

int main(int argc, char* argv[]) {
  // Before anything opens a file: a closed standard output must stay closed
  // for writing, not become the first file opened.
  reserveStandardDescriptors();
  // A file-size limit is a write failure to report (EFBIG), not a crash.
  std::signal(SIGXFSZ, SIG_IGN);
  // A run cut short by a signal replaces nothing and leaves nothing.
  undoOutputsOnSignals();
  // Every argument is the renderer's: Qt sees none of them.
  QStringList args;
  for (int i = 0; i < argc; ++i) {
    args << QString::fromLocal8Bit(argv[i]);
  }
  // A core application unless a figure's text needs fonts; neither needs a
  // display.
  const RenderApplication application(args.contains(QStringLiteral("--figure")));
  return renderMain(args, stdout, stderr);
}
