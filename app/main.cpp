#include <optional>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  // Before the application, which needs a display.
  if (const std::optional<int> status = answerInfoOptions(argc, argv)) {
    return *status;
  }
  // Qt would abort on a missing display, with a hint to reinstall.
  if (const std::optional<int> status = refuseWithoutDisplay(argc, argv)) {
    return *status;
  }
  QApplication application(argc, argv);
  return runWindowProgram();
}
