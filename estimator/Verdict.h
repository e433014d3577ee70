#pragma once

#include "estimator/BuiltInModel.h"
#include "estimator/Request.h"
#include "interval/Interval.h"
#include "model/Verdict.h"

// The rule that turns one box's counts into its verdict: the paving's test,
// its outward-rounded variant, a problem's test and the certification all
// count the same way, through countVerdict.

// The model room's name of the rule.
[[nodiscard]] constexpr Counting countingOf(Rule rule) noexcept {
  return rule == Rule::AtMost ? Counting::AtMost : Counting::Exactly;
}

// The run's rule of the model room's, as a problem file and kRuleNames give it.
[[nodiscard]] constexpr Rule ruleOf(Counting counting) noexcept {
  return counting == Counting::AtMost ? Rule::AtMost : Rule::Exactly;
}

// nCertain measurements certainly hold the prediction over the box,
// nPossible may hold it (nCertain among them). TriTrue when every vector of
// the box has q outliers under the rule, TriFalse when none has. Any int q
// is accepted: a negative q, or one above the measurements, rejects every box.
[[nodiscard]] constexpr TriBool verdictOf(int nCertain, int nPossible, int q, Rule rule) noexcept {
  // 6 - q must not overflow for the lowest q.
  return countVerdict(nCertain, nPossible, static_cast<long long>(kMeasurementCount) - q,
                      countingOf(rule));
}

// The rule in words, before "q outliers": "exactly" or "at most".
[[nodiscard]] constexpr const char* ruleWords(Rule rule) noexcept {
  return rule == Rule::AtMost ? "at most" : "exactly";
}
