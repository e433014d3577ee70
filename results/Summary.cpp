/*
 * Turns the record of a finished or stopped run into counts, areas, bounds of the feasible set's
 * area, a list of paints and terminal text. Two kinds of arithmetic run side by side: compensated
 * sums to nearest for the areas shown per class, and sums rounded toward one side for the bounds,
 * which must hold as guarantees. summarize and certifiedArea share one loop over the boxes and
 * differ only in which boxes they doubt. The text and paint functions take a RunSummary beside the
 * record, and it has to come from that same record.
 */
#include "results/Summary.h"

#include "model/Problem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "estimator/Verdict.h"
#include "platform/Counted.h"
#include "platform/NumberText.h"
#include "results/Bounds.h"

namespace {

// Neumaier's compensated sum.
class Sum {
 public:
  // Each addition's rounding error is recovered by subtracting the larger operand first, hence the
  // comparison, and is kept apart until value(). Adding 1e16, 1 and -1e16 leaves sum_ at 0,
  // because the 1 was lost in 1e16 + 1, but compensation_ holds it and value() gives 1.
  void add(double x) noexcept {
    const double t = sum_ + x;
    compensation_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }
  [[nodiscard]] double value() const noexcept { return sum_ + compensation_; }

 private:
  double sum_ = 0;
  double compensation_ = 0;
};

double areaOf(const BoxBounds& b) {
  return (b.p1Sup - b.p1Inf) * (b.p2Sup - b.p2Inf);
}

// Cuts the line at 255 characters, so text of unbounded length, such as a problem's name or model,
// is appended by the callers instead. Strings must be passed as c_str(), since the values go
// through C varargs.
std::string format(const char* pattern, auto... values) {
  char line[256];
  std::snprintf(line, sizeof line, pattern, values...);
  return line;
}

// The bounds of the feasible set's area, each box that doubted(i) names
// counted as boundary; summed rounding outward.
template <class Doubted>
CertifiedArea areaBounds(const RunRecord& record, Doubted doubted) {
  CertifiedArea area;
  DirectedSum inner(Toward::Down);
  DirectedSum outer(Toward::Up);
  for (std::size_t i = 0; i < record.boxes.size(); ++i) {
    const SettledBox& s = record.boxes[i];
    const bool unconfirmed = doubted(i);
    area.unconfirmed += unconfirmed ? 1 : 0;
    if (s.cls == BoxClass::Feasible && !unconfirmed) {
      inner.add(areaToward(s.bounds, Toward::Down));
    }
    // A feasible box goes into both sums, a boundary box into the outer one only. Doubt moves a
    // box to the boundary case: with a feasible box of area 2 and an infeasible one of area 3 the
    // bounds are 2 and 2, but 0 and 5 when both are doubted.
    if (s.cls != BoxClass::Infeasible || unconfirmed) {
      outer.add(areaToward(s.bounds, Toward::Up));
    }
  }
  // A stopped run's unsettled part may hold feasible vectors too.
  if (record.stoppedAfter) {
    // No box is counted twice here: the unsettled part excludes every box of the record, doubted
    // ones included.
    outer.add(unsettledAreaUp(record));
  }
  area.inner = inner.value();
  area.outer = outer.value();
  return area;
}

}  // namespace

RunSummary summarize(const RunRecord& record) {
  RunSummary summary;
  std::array<Sum, 3> sums;
  for (const SettledBox& s : record.boxes) {
    // The class serves as an index, so the enumerators' values must stay 0 to 2, in step with the
    // arrays of RunSummary.
    const int c = static_cast<int>(s.cls);
    ++summary.counts[c];
    sums[c].add(areaOf(s.bounds));
    summary.wholePrior = summary.wholePrior || s.wholePrior;
  }
  for (int c = 0; c < 3; ++c) {
    summary.areas[c] = sums[c].value();
  }
  summary.priorArea = areaOf(record.prior);
  summary.tests = record.tests;
  summary.maxDepth = record.maxDepth;
  summary.seconds = record.seconds;
  if (record.stoppedAfter) {
    summary.stoppedAfter = record.stoppedAfter;
    Sum settled;
    for (const double a : summary.areas) {
      settled.add(a);
    }
    // An estimate to nearest, for display; the outer bound uses unsettledAreaUp instead. Rounding
    // can leave the difference slightly below zero when nearly everything is settled, hence the
    // clamp.
    summary.unsettledArea = std::max(0.0, summary.priorArea - settled.value());
  }
  // No box is doubted, so these bounds take the run's own verdicts as they stand.
  const CertifiedArea bounds = areaBounds(record, [](std::size_t) { return false; });
  summary.innerBound = bounds.inner;
  // Many boxes rounded up may sum past the prior, which holds them all.
  summary.outerBound = std::min(bounds.outer, areaToward(record.prior, Toward::Up));
  return summary;
}

double unsettledAreaUp(const RunRecord& record) {
  if (!record.stoppedAfter) {
    return 0;
  }
  // The settled area is subtracted, so it has to be rounded down for the result to be an upper
  // bound; rounded up, it could make the unsettled part come out too small.
  DirectedSum settled(Toward::Down);
  for (const SettledBox& s : record.boxes) {
    settled.add(areaToward(s.bounds, Toward::Down));
  }
  return std::max(0.0,
                  addToward(areaToward(record.prior, Toward::Up), -settled.value(), Toward::Up));
}

// The certification's boxes are matched to the record's by index, so both must come from the same
// run, in the same order.
CertifiedArea certifiedArea(const RunRecord& record, const Certification& certification) {
  return areaBounds(record, [&](std::size_t i) {
    return isUnconfirmed(record.boxes[i], certification.boxes[i]);
  });
}

std::vector<Paint> paintsDrawn(View view, const RunSummary& summary, const RunRecord& record,
                               const Certification* certification) {
  std::vector<Paint> drawn;
  const bool feasible = summary.count(BoxClass::Feasible) > 0;
  if (view == View::Data) {
    drawn.push_back(Paint::Measurements);
    // Every test that accepted its box drew its curve, painted or not when
    // a stopped run ended.
    if (std::any_of(record.decisions.begin(), record.decisions.end(),
                    [](const Decision& d) { return d.verdict == TriTrue; })) {
      drawn.push_back(Paint::Curves);
    }
    // Undecided and contradicted tests both count as unconfirmed. Only feasible verdicts matter
    // here, since only accepted boxes draw a curve.
    if (certification != nullptr &&
        certification->feasible.confirmed < certification->feasible.total()) {
      drawn.push_back(Paint::UnconfirmedCurves);
    }
    return drawn;
  }
  // A prior decided at once is a single box, so the feasible count alone tells which of the two
  // paints it got.
  if (summary.wholePrior) {
    drawn.push_back(feasible ? Paint::WholeFeasible : Paint::WholeInfeasible);
  } else {
    // The order of this table is the legend's order; a class without boxes gets no entry.
    const std::pair<BoxClass, Paint> classes[] = {{BoxClass::Feasible, Paint::Feasible},
                                                  {BoxClass::Infeasible, Paint::Infeasible},
                                                  {BoxClass::Boundary, Paint::Boundary}};
    for (const auto& [cls, paint] : classes) {
      if (summary.count(cls) > 0) {
        drawn.push_back(paint);
      }
    }
  }
  if (certification != nullptr && certifiedArea(record, *certification).unconfirmed > 0) {
    drawn.push_back(Paint::Unconfirmed);
  }
  return drawn;
}

const char* ruleName(Rule rule) {
  return keywordOf(kRuleNames, countingOf(rule));
}

// Boundary leaves the switch for the final return, so the function has a result on every path
// while the switch still names each class.
const char* className(BoxClass cls) {
  switch (cls) {
    case BoxClass::Feasible:
      return "feasible";
    case BoxClass::Infeasible:
      return "infeasible";
    case BoxClass::Boundary:
      break;
  }
  return "boundary";
}

std::string summaryText(const RunRecord& record, const RunSummary& summary,
                        const Certification* certification) {
  // Numbers through numberText, never printf's %g or %f, which follow the
  // locale's decimal comma.
  const auto exact = [](double v) { return numberText(v); };
  const auto six = [](double v) { return numberText(v, Digits::significant(6)); };
  const BoxBounds& p = record.prior;
  // Rounding to nearest, the window's arithmetic, goes without saying.
  std::string text = format(
      "q = %d (%s), resolution %s%s, prior [%s, %s] x [%s, %s]\n", record.outliers,
      ruleName(record.rule), exact(record.resolution).c_str(),
      record.rounding == Rounding::Outward ? ", rounded outward" : "", exact(p.p1Inf).c_str(),
      exact(p.p1Sup).c_str(), exact(p.p2Inf).c_str(), exact(p.p2Sup).c_str());
  if (!record.problem->name.empty()) {
    text += "problem: " + record.problem->name + '\n';
  }
  if (!record.problem->builtIn) {
    // Not through format, whose line a long model would overflow.
    text += "model: y = " + record.problem->model.text + ", " +
            counted(static_cast<long long>(record.problem->measurements.size()), "measurement") +
            '\n';
  }
  if (summary.wholePrior) {
    const char* how = ruleWords(record.rule);
    // Its box is the record's last.
    const bool unconfirmed =
        certification != nullptr && isUnconfirmed(record.boxes.back(), certification->boxes.back());
    const std::string outliers = counted(record.outliers, "outlier");
    text += summary.count(BoxClass::Feasible) != 0
                ? format("the whole prior is feasible: every parameter vector in it has %s %s%s\n",
                         how, outliers.c_str(), unconfirmed ? " (NOT confirmed)" : "")
                : format("the whole prior is infeasible: no parameter vector in it has %s %s%s\n",
                         how, outliers.c_str(), unconfirmed ? " (NOT confirmed)" : "");
  }
  text += format("boxes: %zu feasible, %zu infeasible, %zu boundary\n",
                 summary.count(BoxClass::Feasible), summary.count(BoxClass::Infeasible),
                 summary.count(BoxClass::Boundary));
  text += format("area: feasible %s, infeasible %s, boundary %s, prior %s\n",
                 six(summary.area(BoxClass::Feasible)).c_str(),
                 six(summary.area(BoxClass::Infeasible)).c_str(),
                 six(summary.area(BoxClass::Boundary)).c_str(), six(summary.priorArea).c_str());
  // Six digits to nearest could carry a bound across the exact value: an inner bound of 1.2345678
  // would print as 1.23457, above itself, where boundText gives 1.23456.
  text += "feasible set: " + boundText(summary.innerArea(), Toward::Down) +
          " <= area <= " + boundText(summary.outerArea(), Toward::Up) + '\n';
  text +=
      format("tests: %llu, depth: %d, time: %s s\n", static_cast<unsigned long long>(summary.tests),
             summary.maxDepth, numberText(summary.seconds, Digits::decimals(3)).c_str());
  if (summary.stoppedAfter) {
    text += "stopped after " + counted(static_cast<long long>(*summary.stoppedAfter), "test") +
            ": unsettled area " + six(summary.unsettledArea) + '\n';
  }
  return text;
}

std::string certificationText(const RunRecord& record, const Certification& c) {
  std::string text;
  // Pointers into the certification, which outlives the loop, let both verdicts share one line
  // format.
  const std::pair<const char*, const CheckCounts*> verdicts[] = {{"feasible", &c.feasible},
                                                                 {"infeasible", &c.infeasible}};
  for (const auto& [name, counts] : verdicts) {
    text += format("certified %s: %s, %zu confirmed, %zu undecided, %zu contradicted\n", name,
                   counted(static_cast<long long>(counts->total()), "test").c_str(),
                   counts->confirmed, counts->undecided, counts->contradicted);
  }
  const CertifiedArea area = certifiedArea(record, c);
  // Unlike the bounds in summaryText, these hold even if every unconfirmed verdict is wrong, so
  // the interval can only be as wide or wider, apart from the cap at the prior's area applied
  // there.
  text += "certified feasible set: " + boundText(area.inner, Toward::Down) +
          " <= area <= " + boundText(area.outer, Toward::Up) +
          format(" (unconfirmed boxes counted as boundary: %zu)\n", area.unconfirmed);
  text += format("certification: %s (MPFI, %d bits, %s s)\n",
                 c.allConfirmed() ? "every verdict confirmed" : "NOT every verdict confirmed",
                 c.precisionBits, numberText(c.seconds, Digits::decimals(3)).c_str());
  return text;
}
