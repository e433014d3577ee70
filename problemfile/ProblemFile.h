#pragma once

#include <cstddef>
#include <optional>

#include <QByteArray>
#include <QString>

#include "interval/Outward.h"
#include "model/Problem.h"
#include "model/RunSettings.h"
#include "model/Verdict.h"
#include "platform/Result.h"

// A problem as a file that can be shared: a JSON object with the keys
//   name          optional, one line of text (the file's base name without it)
//   model         the model in t, p1 and p2, as parseModel reads it
//   prior         {"p1": [lower, upper], "p2": [lower, upper]}
//   measurements  rows [t, lower, upper], or the path of a CSV file
//                 (parseMeasurements) relative to the problem file's folder
// and the run's defaults (ProblemDefaults), each optional: outliers (0 to n),
// rule (kRuleNames), resolution (kMinResolution to kMaxResolution), rounding
// (kRoundingNames). A number is a JSON number or a string holding one; either way
// the text as written in the file is kept, so 0.1 stays 0.1.

struct ProblemFile {
  Problem problem;  // named by the file, else by the file's base name
  ProblemDefaults defaults;
  QString dataFile;  // the CSV file read, as resolved; empty for rows in the file
};

// The largest problem file, and the largest CSV file it names.
inline constexpr qint64 kMaxProblemFileBytes = qint64{16} << 20;

// Reads the problem file at path. An error is one line that starts with the
// path (and the line and column of the value at fault, when there is one),
// names the key and says what is accepted.
[[nodiscard]] Result<ProblemFile> readProblemFile(const QString& path);

// The same from the file's text; path names it in messages and its folder
// is where a relative CSV path is resolved.
[[nodiscard]] Result<ProblemFile> parseProblemFile(const QByteArray& json, const QString& path);
