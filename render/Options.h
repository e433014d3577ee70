#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "estimator/Request.h"
#include "platform/Result.h"

// sivia-render's command line: the option table, the help and version
// texts, and what a command line asks for.

// The program's name, as its messages and its version begin.
inline constexpr const char* kProgram = "sivia-render";

// What a run of sivia-render is asked to write.
struct Options {
  RunRequest run;  // the defaults are the window's
  std::optional<QString> output;
  std::optional<QString> trace;    // "-" is standard output
  std::optional<QString> summary;  // JSON; "-" is standard output
  std::optional<QString> boxes;    // .csv or .json
  std::optional<QString> animate;  // an animated GIF of the run building up
  std::optional<int> frames;       // the animation's, when given
  bool certify = false;
  bool figure = false;
  std::optional<QString> model;        // --model's text
  std::optional<QString> data;         // --data's file
  std::optional<QString> problemFile;  // --problem's file
};

// A command line refused: what is wrong, and what is accepted instead.
struct Usage {
  QString problem;
  QString accepted;
};

// What a command line asks for: a run, or only a text for standard output.
struct Command {
  Options options;
  std::optional<QString> text;  // --help or --version: written instead of a run
};

// Reads args as the process received them (args[0] is the program).
[[nodiscard]] Result<Command, Usage> parseCommandLine(const QStringList& args);

// The text as the messages quote what was given: in single quotes.
[[nodiscard]] QString quoted(const QString& text);
