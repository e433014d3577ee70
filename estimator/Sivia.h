#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "estimator/Request.h"
#include "estimator/RunRecord.h"
#include "interval/Box.h"
#include "interval/Interval.h"
#include "plot/Repere.h"

inline constexpr int ModeNone = 0;        // pave and record, draw nothing
inline constexpr int ModeParameters = 1;  // paint the paving of the parameter plane
inline constexpr int ModeData = 2;        // draw the measurements and the feasible curves

// The built-in problem's measurements, gData's components.
inline constexpr int kMeasurementCount = 6;

// Module state, rewritten at the start of every run.
extern PlotFrame gFrame;  // all drawing of a run goes through it
extern box gData;         // six measurements; component k was taken at time k
extern int gOutliers;     // q: exactly this many measurements must be contradicted
extern int gMode;         // any value other than the two modes draws nothing

// Classifies a parameter box (p1, p2) against the six measurements with
// exactly gOutliers outliers. In ModeData an accepted box also draws the
// model curve of its midpoint. Makes no heap allocation.
[[nodiscard]] TriBool testBox(const box& X);
// The same under the given rule. Not a defaulted argument: the one-argument
// test is also the paver's default BoxTest.
[[nodiscard]] TriBool testBox(const box& X, Rule rule);

// testBox with every bound rounded outward, the constants and the built-in
// measurements' bounds enclosed from their decimals, and no marker value:
// TriTrue only when every parameter vector of the box fits for the real
// numbers, TriFalse only when none does. In ModeData an accepted box draws
// the same curve.
[[nodiscard]] TriBool testBoxOutward(const box& X, Rule rule = Rule::Exactly);

// The side the paver bisects X along, resolution being the run's: its widest
// (the lowest on ties), unless the doubles cannot split it (its midpoint is
// an end, or not finite); then the widest other side at least resolution
// wide that they can split. 0 when there is none: X is as small as the
// doubles go, and boundary without a test.
[[nodiscard]] int sideToSplit(const box& X, double resolution);

// The inclusion test the paver asks; testBox unless a caller substitutes one.
using BoxTest = TriBool (*)(const box&);

// Paves X by bisection down to the window's resolution and returns its
// verdict. In ModeParameters it paints each largest box of uniform verdict
// when its sibling disagrees, and every box below the resolution white; so
// too a box none of whose sides at least the resolution wide the doubles can
// split (one double wide, far from 0). A side they cannot split is left
// whole while another is bisected.
[[nodiscard]] TriBool sivia(const box& X, BoxTest test = testBox);

// Where a run reports besides its drawing; each is optional.
struct RunOutputs {
  RunOutputs() = default;
  explicit RunOutputs(RunRecord* into) noexcept : record(into) {}

  RunRecord* record = nullptr;  // cleared, then filled by the run
  // Told, once, when the data view's curve threads could not all be
  // started: how many draw (the calling thread included), how many were
  // asked for and why the next one failed. The run goes on with those.
  std::function<void(int started, int wanted, std::error_code why)> threadsShort;
  // Called as each test is about to start, with the number of tests done:
  // where a caller marks its trace between the tests. Not called for the
  // test a stop forgoes.
  std::function<void(std::uint64_t testsDone)> beforeTest;
  // Called after beforeTest with the box about to be tested and its depth
  // (bisections below the prior): where a caller keeps the tested boxes.
  std::function<void(std::uint64_t testsDone, const box& x, int depth)> testing;
};

// One whole run: stores the frame, q and the mode, writes the measurement
// set, paves the prior and draws the view, with the window's rule and
// resolution.
void runSivia(const PlotFrame& frame, const box& prior, int q, int mode);
// The run that request asks for (its view is left to the mode, which may be
// ModeNone), reporting to outputs.
void runSivia(const PlotFrame& frame, const RunRequest& request, int mode,
              const RunOutputs& outputs = {});

// One tested box: the box and its depth, bisections below the prior.
struct TestedBox {
  BoxBounds bounds;
  int depth = 0;
};

// Where each test of one run began in its record: with the whole run's
// record it redraws the run stopped after any k tests without a test.
struct StepIndex {
  std::vector<std::size_t> boxesBefore;      // record.boxes.size() as test k + 1 starts
  std::vector<std::size_t> decisionsBefore;  // record.decisions.size() then
  std::vector<TestedBox> tested;             // the box of test k + 1

  [[nodiscard]] std::uint64_t tests() const noexcept { return boxesBefore.size(); }
  [[nodiscard]] std::size_t bytes() const noexcept {
    return (boxesBefore.capacity() + decisionsBefore.capacity()) * sizeof(std::size_t) +
           tested.capacity() * sizeof(TestedBox);
  }
};

// Outputs that fill record and index as the run goes (index is cleared),
// through the testing hook.
[[nodiscard]] RunOutputs indexingInto(RunRecord& record, StepIndex& index);

// Draws on frame in mode what the run of request, whose whole record and
// index are given, draws when stopped after k tests (see --stop-after): the
// same calls in the same order, with no test run. With from (at most k),
// on a frame that holds the picture stopped after from tests: only the
// calls that the picture after k makes past those, so that a series of
// pictures costs one drawing.
void redrawStopped(const PlotFrame& frame, const RunRequest& request, int mode,
                   const RunRecord& whole, const StepIndex& index, std::uint64_t k,
                   std::optional<std::uint64_t> from = std::nullopt);
