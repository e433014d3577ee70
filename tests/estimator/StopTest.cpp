#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EstimatorSupport.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "model/Problem.h"
#include "support/Trace.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 441;
constexpr const char* kTestMark = "# test";

RunRequest requestOf(View view, int q, double resolution, bool program) {
  RunRequest request = requestFor(view, q);
  request.resolution = resolution;
  if (program) {
    // The built-in problem through the model program's path.
    request.problem = std::make_shared<const Problem>(builtInProblem());
  }
  return request;
}

// A whole run, its trace marked where each test starts, with the record's
// sizes at each mark: the reference that every stopped run is cut from.
struct MarkedRun {
  std::vector<std::string> lines;    // the trace with the marks
  std::vector<std::size_t> boxesAt;  // record.boxes.size() as test k + 1 starts
  std::vector<std::size_t> decisionsAt;
  RunRecord record;

  [[nodiscard]] std::uint64_t tests() const { return record.tests; }

  // The trace drawn before the (k+1)-th test: everything for k at or past
  // the number of tests.
  [[nodiscard]] std::vector<std::string> before(std::uint64_t k) const {
    std::vector<std::string> prefix;
    std::uint64_t marks = 0;
    for (const std::string& line : lines) {
      if (line.rfind(kTestMark, 0) == 0) {
        if (marks++ == k) {
          break;
        }
        continue;
      }
      prefix.push_back(line);
    }
    return prefix;
  }
};

MarkedRun markedRun(const RunRequest& request) {
  MarkedRun run;
  trace::TracedSurface traced(kWidth, kHeight);
  RunOutputs outputs(&run.record);
  outputs.beforeTest = [&](std::uint64_t done) {
    EXPECT_EQ(done, run.boxesAt.size());
    traced.mark(kTestMark);
    run.boxesAt.push_back(run.record.boxes.size());
    run.decisionsAt.push_back(run.record.decisions.size());
  };
  runView(traced.surface(), request, outputs);
  run.lines = traced.takeLines();
  return run;
}

struct StoppedRun {
  std::vector<std::string> lines;
  RunRecord record;
};

StoppedRun stoppedRun(RunRequest request, std::uint64_t k) {
  StoppedRun run;
  request.stopAfter = k;
  trace::TracedSurface traced(kWidth, kHeight);
  runView(traced.surface(), request, RunOutputs(&run.record));
  run.lines = traced.takeLines();
  return run;
}

bool sameBox(const SettledBox& a, const SettledBox& b) {
  return a.cls == b.cls && a.bounds == b.bounds && a.depth == b.depth &&
         a.wholePrior == b.wholePrior && a.firstDecision == b.firstDecision &&
         a.endDecision == b.endDecision;
}

// The pixel rectangle of each recorded box through the parameter view's
// frame, with the colours it is painted in.
std::vector<trace::Paint> paintsOf(const RunRecord& record) {
  trace::TracedSurface traced(kWidth, kHeight);
  const PlotFrame frame(traced.surface(), -2, 8, 0.01, 3);
  for (const SettledBox& s : record.boxes) {
    const TColor brush = s.cls == BoxClass::Feasible     ? clGray
                         : s.cls == BoxClass::Infeasible ? clSilver
                                                         : clWhite;
    const TColor pen = s.cls == BoxClass::Feasible ? clBlack : clWhite;
    frame.drawBox(boxOf(s.bounds), brush, pen, bsSolid);
  }
  return trace::paints(traced.takeLines());
}

struct StopCase {
  const char* name;
  View view;
  int q;
  double resolution;
  bool program = false;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StopAfter : public testing::TestWithParam<StopCase> {};

// For a table of k the stopped run draws exactly the whole run's trace up to
// its (k+1)-th test (and the whole run's record redraws it), and records exactly the boxes painted
// and the decisions made by then; from the last test on it is the whole run.
TEST_P(StopAfter, IsTheWholeRunCutBeforeTheNextTest) {
  const StopCase& c = GetParam();
  const RunRequest request = requestOf(c.view, c.q, c.resolution, c.program);
  const MarkedRun whole = markedRun(request);
  const std::uint64_t n = whole.tests();
  ASSERT_GT(n, 8u);
  ASSERT_EQ(whole.boxesAt.size(), n);
  const std::vector<std::uint64_t> ks = {
      0, 1, 2, n / 3, n / 2, n - 2, n - 1, n, n + 1, std::numeric_limits<std::uint64_t>::max()};
  // The whole run once more, indexed for redrawing.
  RunRecord indexed;
  StepIndex index;
  {
    trace::TracedSurface traced(kWidth, kHeight);
    runView(traced.surface(), request, indexingInto(indexed, index));
  }
  ASSERT_EQ(index.tests(), n);
  std::size_t someUnpainted = 0;
  // The pictures of the ks in turn, each drawn on from the one before.
  trace::TracedSurface onward(kWidth, kHeight);
  std::vector<std::string> onwardLines;
  std::optional<std::uint64_t> previous;
  for (const std::uint64_t k : ks) {
    SCOPED_TRACE("k = " + std::to_string(k) + " of " + std::to_string(n));
    const StoppedRun stopped = stoppedRun(request, k);
    EXPECT_EQ(trace::firstDifference(stopped.lines, whole.before(k)), "");
    // Redrawn from the whole run's record, with no test: the same calls.
    trace::TracedSurface redrawn(kWidth, kHeight);
    redrawView(redrawn.surface(), request, indexed, index, k);
    EXPECT_EQ(trace::firstDifference(redrawn.takeLines(), stopped.lines), "") << "redrawn";
    if (previous) {
      redrawViewOnward(onward.surface(), request, indexed, index, *previous, k);
    } else {
      redrawView(onward.surface(), request, indexed, index, k);
    }
    previous = k;
    const std::vector<std::string> more = onward.takeLines();
    onwardLines.insert(onwardLines.end(), more.begin(), more.end());
    EXPECT_EQ(trace::firstDifference(onwardLines, stopped.lines), "") << "drawn on";
    const bool cut = k < n;
    EXPECT_EQ(stopped.record.tests, cut ? k : n);
    EXPECT_EQ(stopped.record.stoppedAfter, cut ? std::optional<std::uint64_t>(k) : std::nullopt);
    const std::size_t boxes = cut ? whole.boxesAt[k] : whole.record.boxes.size();
    const std::size_t decisions = cut ? whole.decisionsAt[k] : whole.record.decisions.size();
    ASSERT_EQ(stopped.record.boxes.size(), boxes);
    for (std::size_t i = 0; i < boxes; ++i) {
      ASSERT_TRUE(sameBox(stopped.record.boxes[i], whole.record.boxes[i])) << "box " << i;
    }
    ASSERT_EQ(stopped.record.decisions.size(), decisions);
    for (std::size_t i = 0; i < decisions; ++i) {
      ASSERT_EQ(stopped.record.decisions[i].bounds, whole.record.decisions[i].bounds) << i;
    }
    // Decided by the k tests but not painted yet: their sibling is unfinished.
    const std::size_t endOfPainted = boxes == 0 ? 0 : stopped.record.boxes.back().endDecision;
    someUnpainted += cut && decisions > endOfPainted ? 1 : 0;
    if (c.view == View::Parameters) {
      // The picture holds exactly the record's boxes: the first rectangle is
      // the prior's background, the whole prior's paint comes only at the end.
      const std::vector<trace::Paint> painted = trace::paints(stopped.lines);
      const std::vector<trace::Paint> recorded = paintsOf(stopped.record);
      ASSERT_EQ(painted.size(), recorded.size() + 1);
      for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(painted[i + 1].corners, recorded[i].corners) << "box " << i;
        EXPECT_EQ(painted[i + 1].brush, recorded[i].brush) << "box " << i;
      }
    }
  }
  if (c.view == View::Parameters) {
    EXPECT_GT(someUnpainted, 0u) << "no k left a decided box unpainted: the table tests too little";
  }
}

const StopCase kStopCases[] = {
    {"ParametersQ2", View::Parameters, 2, 0.05},
    {"ParametersQ4", View::Parameters, 4, 0.1},
    {"DataQ2", View::Data, 2, 0.1},
    {"DataQ4", View::Data, 4, 0.2},
    {"ProgramParametersQ3", View::Parameters, 3, 0.1, true},
    {"ProgramDataQ3", View::Data, 3, 0.2, true},
};

INSTANTIATE_TEST_SUITE_P(Views, StopAfter, testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The prior decided by its first test: stopped before it, nothing but the
// background; stopped after it, the whole run with its whole-prior paint.
TEST(StopAfterWholePrior, ZeroDrawsOnlyTheBackground) {
  // Seven measurements required of six: infeasible at once.
  const RunRequest request = requestFor(View::Parameters, -1);
  const StoppedRun zero = stoppedRun(request, 0);
  EXPECT_EQ(trace::paints(zero.lines).size(), 1u);
  EXPECT_TRUE(zero.record.boxes.empty());
  EXPECT_EQ(zero.record.stoppedAfter, std::optional<std::uint64_t>(0));
  const StoppedRun one = stoppedRun(request, 1);
  EXPECT_EQ(trace::firstDifference(one.lines, markedRun(request).before(1)), "");
  ASSERT_EQ(one.record.boxes.size(), 1u);
  EXPECT_TRUE(one.record.boxes[0].wholePrior);
  EXPECT_FALSE(one.record.stoppedAfter);
}

}  // namespace
