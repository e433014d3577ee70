/*
 * Creates the plain or GUI Qt application object a render needs; the platform is settled first
 * because Qt reads QT_QPA_PLATFORM while a QGuiApplication is being constructed.
 */
#include "figure/Application.h"

#include <QByteArray>
#include <QGuiApplication>

namespace {

void preferOffscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  }
}

}  // namespace

std::unique_ptr<QCoreApplication> makeRenderApplication(int& argc, char** argv, bool gui) {
  if (!gui) {
    return std::make_unique<QCoreApplication>(argc, argv);
  }
  preferOffscreen();
  return std::make_unique<QGuiApplication>(argc, argv);
}

std::unique_ptr<QCoreApplication> guiApplicationForFigure(bool* usable) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    *usable = true;
    return nullptr;
  }
  // Qt allows one application object at a time, so an existing plain one rules out a GUI one.
  if (QCoreApplication::instance() != nullptr) {
    *usable = false;
    return nullptr;
  }
  // Static because QGuiApplication keeps using argc and argv after this function returns.
  static int argc = 1;
  static char name[] = "sivia-render";
  static char* argv[] = {name, nullptr};
  preferOffscreen();
  *usable = true;
  return std::make_unique<QGuiApplication>(argc, argv);
}
