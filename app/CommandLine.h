#pragma once

#include <optional>
#include <string>

// The window's --help (-h) and --version (-v), answered before any Qt
// application exists, so that neither needs a display. Every other argument
// is Qt's.

// The text of --help, ending in a newline.
[[nodiscard]] std::string windowHelpText();

// The exit status when an argument asked for the help or the version, which
// went to standard output (a failed write is reported on standard error);
// nullopt when the window is to open.
[[nodiscard]] std::optional<int> answerInfoOptions(int argc, const char* const* argv);
