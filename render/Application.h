#pragma once

#include <QCoreApplication>
#include <memory>

// The renderer's Qt application. Text needs a QGuiApplication, and the
// renderer runs without a display: a GUI one always takes the offscreen
// platform, whatever QT_QPA_PLATFORM says, and neither takes arguments from
// the command line, which is the renderer's alone (-platform, -reverse and
// -style are not Qt's there). Neither leaves a folder behind.
class RenderApplication {
 public:
  explicit RenderApplication(bool gui);
  RenderApplication(const RenderApplication&) = delete;
  RenderApplication& operator=(const RenderApplication&) = delete;
  ~RenderApplication();

 private:
  // Qt keeps references to the arguments for the application's life.
  char name_[13] = "sivia-render";
  char platformOption_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {name_, platformOption_, platform_, nullptr};
  int argc_ = 1;
  std::unique_ptr<QCoreApplication> application_;
};

// For a caller without an application object (the renderer's in-process
// use): a GUI one for the time the result lives; null when a QGuiApplication
// exists already. Sets *usable to whether one exists now.
[[nodiscard]] std::unique_ptr<RenderApplication> guiApplicationForFigure(bool* usable);
