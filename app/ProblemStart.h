#pragma once

#include <string>

#include <QString>

#include "estimator/Request.h"
#include "platform/Result.h"
#include "problemfile/ProblemFile.h"

// The first run of the file's problem, as withProblemDefaults fills it in:
// what opening the file sets in the window besides the problem (q, the
// settings of the next run). Without the problem, which the caller holds.
[[nodiscard]] RunRequest firstRun(const ProblemFile& file);

// Whether the window may open the file read from path: its first run (its
// problem and prior, q and settings) passes checkRun. The refusal is one
// line, the path first, as the reader's errors are.
[[nodiscard]] Status checkFirstRun(const ProblemFile& file, const QString& path);

// What the window opens with the file, in a few lines ending in newlines:
// the problem's name, model, measurements and prior, and its first run.
[[nodiscard]] std::string problemStartText(const ProblemFile& file);
