#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Decimal.h"
#include "model/Program.h"
#include "platform/Result.h"

// What a run estimates: a model, its measurements and the prior box of its
// parameters. The built-in problem is one such value.

// One measurement: at time t the output lay in [lower, upper].
struct Measurement {
  Decimal t;
  Decimal lower;
  Decimal upper;
};

// The prior box of (p1, p2), by its double bounds.
struct Prior {
  double p1Lower = 0;
  double p1Upper = 0;
  double p2Lower = 0;
  double p2Upper = 0;
};

inline constexpr std::size_t kMaxMeasurements = 10000;

struct Problem {
  Program model;
  std::vector<Measurement> measurements;
  Prior prior;
  // What its author calls it, one line of text; empty for a problem without
  // a name (the built-in one, or one put together from the command line).
  std::string name;
  // Set by builtInProblem() alone: the problem a run has when it is given
  // none. Its outputs name no problem and no model, and it is paved by the
  // built-in test written out by hand, which gives the program's bits.
  bool builtIn = false;
};

// The model of the built-in problem in its own operation order.
inline constexpr std::string_view kBuiltInModel = "(1/sqrt(6.283*p2)) * exp((-0.5*sqr(t-p1))/p2)";

// The built-in problem: its model, its six measurements at t = 1..6 and the
// prior [-2, 8] x [0.01, 3]; no name, builtIn set.
[[nodiscard]] Problem builtInProblem();
// One built-in problem shared by every run that is given none.
[[nodiscard]] const std::shared_ptr<const Problem>& sharedBuiltInProblem();

// A problem from its parts: 1 to kMaxMeasurements measurements and a prior
// with finite bounds, each of its widths above 0.
[[nodiscard]] Result<Problem> makeProblem(Program model, std::vector<Measurement> measurements,
                                          const Prior& prior);

// A measurement from its three texts; false when one is not a finite
// decimal number. No order is checked.
[[nodiscard]] bool makeMeasurement(std::string_view t, std::string_view lower,
                                   std::string_view upper, Measurement& out);

// The largest magnitude of a measurement's values: the data view frames its
// measurements in float scales, which a wider extent would not keep.
inline constexpr double kMaxMeasurementMagnitude = 1e36;

// Why a measurement is refused (a value beyond kMaxMeasurementMagnitude, or
// a lower bound above the upper one, decimal against decimal, not double
// against double); nothing when it is accepted.
[[nodiscard]] std::optional<std::string> measurementFault(const Measurement& m);

// Measurements from CSV text: an optional UTF-8 byte order mark, the header
// t,lower,upper, then one measurement per row; '#' starts a comment, blank
// lines are skipped, every value is a finite decimal number and the row has
// no measurementFault. From 1 to kMaxMeasurements rows.
// An error is one line naming the line of the text ("line 4: ...").
[[nodiscard]] Result<std::vector<Measurement>> parseMeasurements(std::string_view csv);
