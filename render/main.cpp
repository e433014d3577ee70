#include <cstdio>

#include <QCoreApplication>
#include <cstring>

#include "figure/Application.h"
#include "render/Render.h"

int main(int argc, char* argv[]) {
  // A core application unless a figure's text needs fonts; neither needs a
  // display.
  bool figure = false;
  for (int i = 1; i < argc; ++i) {
    figure = figure || std::strcmp(argv[i], "--figure") == 0;
  }
  const auto app = makeRenderApplication(argc, argv, figure);
  return renderMain(QCoreApplication::arguments(), stdout, stderr);
}
