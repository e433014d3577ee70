/*
 * Answers the arguments that need no window, and explains when no window can open.
 * answerInfoOptions builds its whole answer as text before writing any of it, so a refused problem
 * file prints nothing on standard output and gives the reason on standard error.
 * refuseWithoutDisplay looks only at the environment and the arguments, without starting Qt. Both
 * return the status to exit with, or nullopt to carry on. The information options have to be asked
 * about first if they are to work without a display.
 */
#include "app/CommandLine.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <QFile>

#include "app/ProblemStart.h"
#include "app/SaveChoices.h"
#include "output/OutputFile.h"
#include "problemfile/ProblemFile.h"

namespace {

constexpr std::size_t kHelpWidth = 78;

}  // namespace

std::string windowHelpText() {
  std::string text =
      "Usage: sivia [Qt options] [PROBLEM.json]\n"
      "  or:  sivia --check PROBLEM.json\n"
      "Opens the window of the set-inversion demo: type the number of outliers q\n"
      "and click Parameters (the paving of the parameter plane) or Data (the\n"
      "measurements and the model curves of the feasible boxes). A click on the\n"
      "window brings the controls back. PROBLEM.json, Ctrl+O or a file dropped on\n"
      "the window opens a problem file; F2 shows or hides the run's settings\n"
      "(rule, resolution, rounding), whose Built-in problem button goes back from\n"
      "a problem file to the built-in problem. A rectangle dragged on the picture of\n"
      "Parameters is paved as the prior of the same run; F3 or Parameters goes\n"
      "back to the whole prior. F5 steps through a run test by test: F6 plays\n"
      "or pauses, F7 and F8 go one test back or forward, Shift+F7 and Shift+F8\n"
      "to the start or the end.\n"
      "\n"
      "Options:\n"
      "  -h, --help     Displays this help.\n"
      "  -v, --version  Displays version information.\n"
      "  --check PROBLEM.json\n"
      "                 Reads the problem file as the window opens it, prints what\n"
      "                 the window would run (name, model, prior, q and settings)\n"
      "                 and exits, without a display.\n"
      "\n"
      "Qt options, the window being a Qt program; among them:\n"
      "  -platform name  The Qt platform plugin (xcb, wayland, offscreen, ...).\n"
      "  -style style    The widget style, such as Fusion.\n"
      "  -reverse        Lays the window out from right to left.\n"
      "\n"
      "Ctrl+S saves the picture of the last run as any of the save dialog's\n"
      "types:";
  // One paragraph, wrapped as the lines above: the manual page keeps it one.
  std::size_t column = text.size() - text.rfind('\n') - 1;
  // column starts at 6, the length of the word that ends the text so far, so the first item
  // carries on along that line.
  const std::size_t count = std::size(kSaveChoices);
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view words = kSaveChoices[i].filter;
    std::string item(words);
    item += i + 1 < count ? ";" : ".";
    // Breaks only between the words of an item, never inside "(*.png)".
    for (std::size_t start = 0; start < item.size();) {
      // A word ends at the next space or at the item's end. The first item gives PNG, then images,
      // then (*.png) with its semicolon attached.
      std::size_t end = item.find(' ', start);
      end = end == std::string::npos ? item.size() : end;
      const std::string_view word(item.data() + start, end - start);
      // The 1 is the space before the word: at column 70 a word of 7 just fits, 70 + 1 + 7 = 78,
      // while one of 8 starts a new line.
      if (column + 1 + word.size() > kHelpWidth) {
        text += '\n';
        column = 0;
      } else {
        text += ' ';
        ++column;
      }
      text += word;
      column += word.size();
      // Steps over the space; after the last word start passes the item's size and the loop ends.
      start = end + 1;
    }
  }
  text += '\n';
  text +=
      "\n"
      "Exit status: 0 once the window is closed, and after --help, --version or\n"
      "--check; 1 when their answer could not be written; 2 when --check\n"
      "refuses the file, or when there is no display to open the window on,\n"
      "with the reason in one line on standard error.\n";
  return text;
}

std::optional<int> answerInfoOptions(int argc, const char* const* argv) {
  std::string text;
  // The first of these options to appear decides, since the loop stops once text is set; other
  // arguments before it are passed over.
  for (int i = 1; i < argc && text.empty(); ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      text = windowHelpText();
    } else if (arg == "--version" || arg == "-v") {
      text = "sivia " SIVIA_VERSION "\n";
    } else if (arg == "--check") {
      // The next argument is taken as the path whatever it looks like, even if it begins with a
      // dash.
      if (i + 1 == argc) {
        std::fputs("sivia: --check needs a problem file; accepted: --check PROBLEM.json\n", stderr);
        return kBadProblemStatus;
      }
      // The file as the window would open it, and its first run as the
      // window would start it.
      const QString path = QFile::decodeName(argv[i + 1]);
      const Result<ProblemFile> file = readProblemFile(path);
      if (!file.ok()) {
        std::fprintf(stderr, "sivia: %s\n", file.error().message.c_str());
        return kBadProblemStatus;
      }
      if (const Status start = checkFirstRun(file.value(), path); !start.ok()) {
        std::fprintf(stderr, "sivia: %s\n", start.error().message.c_str());
        return kBadProblemStatus;
      }
      text = problemStartText(file.value());
    }
  }
  // Still empty when none of these options was given.
  if (text.empty()) {
    return std::nullopt;
  }
  OutputFile out("-");
  // commit is tested too, so an error that shows only at the end also gives status 1.
  if (!out.open() || !out.write(text.data(), text.size()) || !out.commit()) {
    std::fprintf(stderr, "sivia: %s\n", out.errorMessage().c_str());
    return 1;
  }
  return 0;
}

std::string noDisplayText() {
  return "sivia: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window; "
         "draw a view off screen with sivia-render, e.g. sivia-render --view parameters "
         "--outliers 2 --output sivia-parameters.png\n";
}

std::optional<int> refuseWithoutDisplay(int argc, const char* const* argv) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    return value != nullptr && *value != '\0';
  };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) {
    return std::nullopt;
  }
  // Qt takes its options with one dash or two.
  for (int i = 1; i < argc; ++i) {
    // Only the option's presence counts here; its value is left to Qt.
    const std::string_view arg = argv[i];
    if (arg == "-platform" || arg == "--platform") {
      return std::nullopt;
    }
  }
  std::fputs(noDisplayText().c_str(), stderr);
  return kNoDisplayStatus;
}
