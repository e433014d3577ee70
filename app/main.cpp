#include <QApplication>

#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  try {
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::exec();
  } catch (const Exception& error) {
    showException(error);
  }
  return 0;
}
