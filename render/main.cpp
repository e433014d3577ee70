#include <cstdio>

#include <QCoreApplication>

#include "render/Render.h"

int main(int argc, char* argv[]) {
  // A core application only: the picture is a QImage, no display is needed.
  const QCoreApplication app(argc, argv);
  return renderMain(QCoreApplication::arguments(), stdout, stderr);
}
