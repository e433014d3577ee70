#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "certify/Certify.h"
#include "estimator/Paint.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"

// What a run found, in numbers: counts and areas of the three classes and the
// guaranteed bounds of the area of the feasible set. Qt-free.
struct RunSummary {
  // Indexed by BoxClass: feasible, infeasible, boundary.
  std::array<std::size_t, 3> counts{};
  std::array<double, 3> areas{};
  double priorArea = 0;
  bool wholePrior = false;  // the prior was decided at once, as one box
  std::uint64_t tests = 0;
  int maxDepth = 0;
  double seconds = 0;
  // A stopped run: after how many tests, and the area of the prior not
  // settled by then, where the feasible set may lie too. Zero for a whole run.
  std::optional<std::uint64_t> stoppedAfter;
  double unsettledArea = 0;
  // Bounds of the feasible set's area: every feasible box lies in the
  // feasible set, which in turn lies in the feasible and boundary boxes
  // together and the unsettled part of a stopped run. Summed rounding
  // outward, so that they bound the exact sums too; the outer one at most
  // the prior's area rounded up.
  double innerBound = 0;
  double outerBound = 0;

  [[nodiscard]] std::size_t count(BoxClass c) const { return counts[static_cast<int>(c)]; }
  [[nodiscard]] double area(BoxClass c) const { return areas[static_cast<int>(c)]; }
  [[nodiscard]] std::size_t boxes() const { return counts[0] + counts[1] + counts[2]; }
  [[nodiscard]] double innerArea() const { return innerBound; }
  [[nodiscard]] double outerArea() const { return outerBound; }
};

// The bounds of the feasible set's area that hold whatever the verdicts
// that the rigorous check did not confirm: each such box counted as
// boundary, its area taken from the inner bound (feasible) or added to the
// outer one (infeasible). Summed rounding outward, so that both are bounds
// of the exact sums too.
struct CertifiedArea {
  double inner = 0;
  double outer = 0;
  std::size_t unconfirmed = 0;  // settled boxes counted as boundary
};
[[nodiscard]] CertifiedArea certifiedArea(const RunRecord& record,
                                          const Certification& certification);

// The area of a stopped run's prior that no box of its record covers,
// rounded up; 0 for a whole run.
[[nodiscard]] double unsettledAreaUp(const RunRecord& record);

// Areas are summed with compensation, so that the three add up to the
// prior's area to a few ulps however many boxes there are; the bounds of the
// feasible set's area rounding outward.
[[nodiscard]] RunSummary summarize(const RunRecord& record);

// What the view of the run drew, in legend order, from its record: the
// paver paints exactly the record's boxes, a data view draws a curve for
// every test that accepted its box, and the certification's marks are its
// unconfirmed boxes or curves.
[[nodiscard]] std::vector<Paint> paintsDrawn(View view, const RunSummary& summary,
                                             const RunRecord& record,
                                             const Certification* certification);

// "exactly" or "at-most", from kRuleNames.
[[nodiscard]] const char* ruleName(Rule rule);
// "feasible", "infeasible" or "boundary".
[[nodiscard]] const char* className(BoxClass cls);

// A few lines for a terminal, each ending in a newline. With a
// certification, a whole prior decided at once says whether its verdict
// was confirmed.
[[nodiscard]] std::string summaryText(const RunRecord& record, const RunSummary& summary,
                                      const Certification* certification = nullptr);

// One line per verdict (how many tests the rigorous check confirmed), the
// certified bounds of the feasible set's area, and whether every verdict
// was confirmed.
[[nodiscard]] std::string certificationText(const RunRecord& record,
                                            const Certification& certification);
