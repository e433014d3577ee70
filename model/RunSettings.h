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

// Whether a run accepts the resolution eps (NaN is refused).
[[nodiscard]] constexpr bool resolutionInRange(double eps) noexcept {
  return eps >= kMinResolution && eps <= kMaxResolution;
}

// What a refused resolution's line says is accepted.
inline constexpr const char* kResolutionAccepted = "a number from 0.0001 to 10, e.g. 0.02";

// Whether q outliers may be asked of a problem of n measurements.
[[nodiscard]] constexpr bool outlierCountInRange(long long q, long long n) noexcept {
  return q >= 0 && q <= n;
}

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
