#include <csignal>
#include <cstdio>
#include <cstring>

#include <QCoreApplication>

#include "figure/Application.h"
#include "output/OutputFile.h"
#include "render/Render.h"

int main(int argc, char* argv[]) {
  // Before anything opens a file: a closed standard output must stay closed
  // for writing, not become the first file opened.
  reserveStandardDescriptors();
  // A file-size limit is a write failure to report (EFBIG), not a crash.
  std::signal(SIGXFSZ, SIG_IGN);
  // A run cut short by a signal replaces nothing and leaves nothing.
  undoOutputsOnSignals();
  // A core application unless a figure's text needs fonts; neither needs a
  // display.
  bool figure = false;
  for (int i = 1; i < argc; ++i) {
    figure = figure || std::strcmp(argv[i], "--figure") == 0;
  }
  const auto app = makeRenderApplication(argc, argv, figure);
  return renderMain(QCoreApplication::arguments(), stdout, stderr);
}
