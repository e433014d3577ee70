#include <optional>

#include <QApplication>

#include "app/CommandLine.h"
#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  // Before the application, which needs a display.
  if (const std::optional<int> status = answerInfoOptions(argc, argv)) {
    return *status;
  }
  QApplication application(argc, argv);
  try {
    TForm1 form;
    Form1 = &form;
    form.show();
    // A problem file to open, as the desktop entry passes it; Qt has taken
    // its own options out.
    openArguments(form, QApplication::arguments());
    QApplication::exec();
  } catch (const Exception& error) {
    showException(error);
  }
  return 0;
}
