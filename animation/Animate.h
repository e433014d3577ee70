#pragma once

#include <QString>

#include "estimator/Request.h"
#include "output/OutputFile.h"
#include "platform/Result.h"

// The run as an animated GIF: its view building up, plain or as the figure.

// Frames an animation may have, and how many it has unless told.
inline constexpr int kMinFrames = 1;
inline constexpr int kMaxFrames = 1000;
inline constexpr int kDefaultFrames = 60;

// How long each frame shows, in centiseconds; the last, the whole run, is
// held longer.
inline constexpr int kFrameDelay = 10;
inline constexpr int kLastFrameDelay = 300;

// The tests after which frame i of count (1 to count) shows the run
// stopped: round(i * tests / count), halves up.
[[nodiscard]] constexpr unsigned long long framePoint(unsigned long long tests, int i, int count) {
  const auto n = static_cast<unsigned long long>(count);
  return (2 * static_cast<unsigned long long>(i) * tests + n) / (2 * n);
}

// Whether a file name can take an animation: a .gif name in any case, or one
// without an extension (a pipe, a device, /dev/stdout).
[[nodiscard]] bool isAnimationName(const QString& fileName);
inline constexpr const char* kAnimationExtensions = ".gif";

// Writes the view of request's whole run (a stop it asks for is ignored)
// into file, open and left uncommitted, as count frames: frame i the
// picture of the run stopped after framePoint(tests, i, count) tests, the
// last the whole run's picture; with figure, each framed as the view's
// figure whose caption tells that stopped run, its text drawn without
// antialiasing so that every frame keeps to an exact palette. The run is
// paved once without drawing (twice for a figure: the second takes each
// frame's record as it passes) and its pictures are drawn one onto the
// next from the record. Needs a QGuiApplication for a figure. Else why not
// (a count from kMinFrames to kMaxFrames); a failed write has failed file
// with the system's reason too.
[[nodiscard]] Status writeAnimation(OutputFile& file, const RunRequest& request, int count,
                                    bool figure = false);
