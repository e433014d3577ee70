#include "render/Application.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <QDir>
#include <QGuiApplication>

namespace {

// Starting a QGuiApplication asks for the runtime folder (XDG_RUNTIME_DIR).
// Without one Qt warns on standard error and makes runtime-USER in the
// temporary folder, where it stays: a private folder of the process's own
// serves for the start and is removed after it.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      return;
    }
    path_ = QDir::tempPath().toStdString() + "/sivia-render.XXXXXX";
    if (::mkdtemp(path_.data()) == nullptr) {
      path_.clear();  // Qt's own fallback then, warning included
      return;
    }
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  ~RuntimeFolder() {
    if (!path_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
      ::rmdir(path_.c_str());
    }
  }

 private:
  std::string path_;
};

}  // namespace

RenderApplication::RenderApplication(bool gui) {
  if (!gui) {
    application_ = std::make_unique<QCoreApplication>(argc_, argv_);
    return;
  }
  // A -platform argument wins over QT_QPA_PLATFORM.
  argc_ = 3;
  const RuntimeFolder runtime;
  application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

RenderApplication::~RenderApplication() = default;

std::unique_ptr<RenderApplication> guiApplicationForFigure(bool* usable) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    *usable = true;
    return nullptr;
  }
  if (QCoreApplication::instance() != nullptr) {
    *usable = false;
    return nullptr;
  }
  *usable = true;
  return std::make_unique<RenderApplication>(true);
}
