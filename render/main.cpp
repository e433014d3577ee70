#include <csignal>
#include <cstdio>

#include <QCoreApplication>

#include "output/OutputFile.h"
#include "render/Render.h"

int main(int argc, char* argv[]) {
  // Before anything opens a file: a closed standard output must stay closed
  // for writing, not become the first file opened.
  reserveStandardDescriptors();
  // A file-size limit is a write failure to report (EFBIG), not a crash.
  std::signal(SIGXFSZ, SIG_IGN);
  // A core application only: the picture is a QImage, no display is needed.
  const QCoreApplication app(argc, argv);
  return renderMain(QCoreApplication::arguments(), stdout, stderr);
}
