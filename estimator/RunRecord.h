#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "estimator/Request.h"
#include "interval/Box.h"
#include "interval/Interval.h"

// What one run settled, as data: the summary, the box export, the
// certification, the window's tooltip and the figures all read this one
// record instead of recomputing the paving.

// The class of a settled box; estimator/Paint.h says how each is painted.
enum class BoxClass : std::uint8_t {
  Feasible,
  Infeasible,
  Boundary,  // below the resolution, or too narrow for the doubles to split; never tested
};

[[nodiscard]] inline BoxBounds boundsOf(const box& x) noexcept {
  return {x.item(1).inf(), x.item(1).sup(), x.item(2).inf(), x.item(2).sup()};
}

// The box (p1, p2) of those bounds.
[[nodiscard]] inline box boxOf(const BoxBounds& b) {
  box x(2, true);
  x.item(1) = Interval(b.p1Inf, b.p1Sup);
  x.item(2) = Interval(b.p2Inf, b.p2Sup);
  return x;
}

// One box as the parameter view paints it, in paint order.
struct SettledBox {
  BoxClass cls = BoxClass::Boundary;
  BoxBounds bounds;
  int depth = 0;            // bisections below the prior
  bool wholePrior = false;  // the prior decided by its first tests, painted by the run
  // The deciding tests inside this box: decisions[firstDecision, endDecision)
  // of the record. Empty for a boundary box.
  std::size_t firstDecision = 0;
  std::size_t endDecision = 0;
};

// One test that decided its box (TriTrue or TriFalse), in test order.
struct Decision {
  BoxBounds bounds;
  TriBool verdict;
};

// Filled by the paver and the run that are handed one; in every mode
// the same boxes, since the paving does not depend on the mode.
class RunRecord {
 public:
  // Forgets the boxes and the counts; the run's parameters are rewritten by
  // the run itself.
  void clear() noexcept {
    boxes.clear();
    decisions.clear();
    tests = 0;
    programEvaluations = 0;
    maxDepth = 0;
    seconds = 0;
    settledArea = 0;
    stoppedAfter.reset();
  }

  // The run's parameters.
  BoxBounds prior;
  int outliers = 0;
  View view = View::Parameters;  // the view asked for, also of a run that draws nothing
  int mode = 0;                  // what the run drew: ModeNone, ModeParameters or ModeData
  double resolution = 0;
  Rule rule = Rule::Exactly;
  Rounding rounding = Rounding::Nearest;  // the inclusion test's arithmetic
  std::shared_ptr<const Problem> problem = sharedBuiltInProblem();  // never null

  std::vector<SettledBox> boxes;    // in paint order
  std::vector<Decision> decisions;  // every deciding test, in test order
  std::uint64_t tests = 0;          // calls of the inclusion test
  // Boxes that a problem's program was evaluated on; 0 for the built-in
  // problem, whose test is written out by hand.
  std::uint64_t programEvaluations = 0;
  int maxDepth = 0;    // deepest box examined
  double seconds = 0;  // wall time of the run, drawing included
  // Area of the boxes decided or below the resolution so far: the share of
  // the prior that the paving has finished with.
  double settledArea = 0;
  // Set when the run was stopped after this many tests, its (k+1)-th test
  // not started: the boxes are those settled by then, the rest of the
  // prior is unsettled. Unset for a whole run, also one whose stop came at
  // or past its last test.
  std::optional<std::uint64_t> stoppedAfter;

  // False: only the counts and the settled area, for a caller that wants
  // progress but no boxes.
  bool keepBoxes = true;
  // Called every kProgressTests tests while the run paves, if set.
  std::function<void(const RunRecord&)> progress;
  static constexpr std::uint64_t kProgressTests = 1024;
};
