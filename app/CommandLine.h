#pragma once

#include <optional>
#include <string>

// The window's --help (-h), --version (-v) and --check PROBLEM.json,
// answered before any Qt application exists, so that none needs a display.
// Every other argument is Qt's or the problem file to open.

// The text of --help, ending in a newline.
[[nodiscard]] std::string windowHelpText();

// The status of --check for a file that the window would refuse.
inline constexpr int kBadProblemStatus = 2;

// The exit status when an argument asked for the help, the version or a
// check, whose answer went to standard output (a failed write, or the
// check's refusal, is reported on standard error); nullopt when the window
// is to open.
[[nodiscard]] std::optional<int> answerInfoOptions(int argc, const char* const* argv);

// The status when there is no display to open the window on.
inline constexpr int kNoDisplayStatus = 2;

// The line that says there is no display and how to draw off screen.
[[nodiscard]] std::string noDisplayText();

// kNoDisplayStatus, with noDisplayText() on standard error, when the window
// has nowhere to open: neither DISPLAY nor WAYLAND_DISPLAY is set and no
// platform is asked for (QT_QPA_PLATFORM, -platform), where Qt would abort;
// nullopt otherwise.
[[nodiscard]] std::optional<int> refuseWithoutDisplay(int argc, const char* const* argv);
