#pragma once

#include <optional>
#include <string>

#include "interval/Outward.h"
#include "model/Verdict.h"

// The settings of a run that a problem file, the command line and the window
// all take, with the ranges each accepts: kept here, below the problem file
// and the paver, so that the reader and the run's check cannot disagree.

// The resolutions a run accepts: finer would bisect for ever on the prior.
inline constexpr double kMinResolution = 1e-4;
inline constexpr double kMaxResolution = 10;

// What a refused resolution's line says is accepted.
inline constexpr const char* kResolutionAccepted = "a number from 0.0001 to 10, e.g. 0.02";

// What a refused outlier count's line says is accepted for n measurements.
[[nodiscard]] inline std::string outliersAccepted(long long n) {
  return "a whole number from 0 to " + std::to_string(n);
}

// What a problem asks of a run unless the caller says otherwise.
struct ProblemDefaults {
  std::optional<long long> outliers;  // 0 to the number of measurements
  std::optional<Counting> rule;
  std::optional<double> resolution;  // kMinResolution to kMaxResolution
  std::optional<Rounding> rounding;
};
