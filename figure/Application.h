#pragma once

#include <QCoreApplication>
#include <memory>

// Text needs a QGuiApplication, and the renderer runs without a display:
// one made here takes the offscreen platform unless QT_QPA_PLATFORM names
// another. argc and argv must outlive the application.
[[nodiscard]] std::unique_ptr<QCoreApplication> makeRenderApplication(int& argc, char** argv,
                                                                      bool gui);

// For a caller without an application object (the renderer's in-process
// use): a QGuiApplication for the time the result lives; null when a
// QGuiApplication exists already. Sets *usable to whether one exists now.
[[nodiscard]] std::unique_ptr<QCoreApplication> guiApplicationForFigure(bool* usable);
