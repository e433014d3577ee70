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
