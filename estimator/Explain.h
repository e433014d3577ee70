#pragma once

#include <cstdint>
#include <vector>

#include "estimator/Request.h"
#include "interval/Interval.h"

// One test of a run explained: each measurement's prediction over the box
// and how it counted, the counts against the number required, the verdict.
// Computed by the run's own test under its arithmetic (the built-in test to
// nearest or outward, a problem's test under the request's rounding), so the
// explained verdict is the run's. Qt-free; draws nothing.

// How one measurement stands against the prediction over a box.
enum class MeasurementVerdict : std::uint8_t {
  Inside,     // the prediction lies in the measurement over the whole box
  Outside,    // over the whole box it misses the measurement
  Undecided,  // neither, as far as the arithmetic can tell
};

struct MeasurementFacts {
  double t = 0;      // the measured time
  double lower = 0;  // the measurement's bounds as the test reads them
  double upper = 0;
  double predictedInf = 0;  // the prediction's enclosure over the box
  double predictedSup = 0;
  MeasurementVerdict verdict = MeasurementVerdict::Undecided;
  // The model is undefined somewhere on the box (log or sqrt below 0,
  // division by 0): never Inside. Defined nowhere, the enclosure is empty
  // (both predicted bounds 0) and the verdict is Outside.
  bool definedEverywhere = true;
  bool definedNowhere = false;
};

// What the test of one box decides, and why.
struct TestExplanation {
  BoxBounds bounds;
  std::vector<MeasurementFacts> measurements;
  int nCertain = 0;            // measurements inside over the whole box
  int nPossible = 0;           // measurements not outside
  long long required = 0;      // measurements that must hold: n - q
  TriBool verdict = TriMaybe;  // what the test decides; equal to the run's
};

// The test of the box of bounds in the run of request (its problem, q,
// rule and rounding). Any int q is taken: required may be negative or
// above the measurements, as the run's test takes it.
[[nodiscard]] TestExplanation explainTest(const RunRequest& request, const BoxBounds& bounds);
