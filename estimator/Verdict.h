#pragma once

#include "estimator/BuiltInModel.h"
#include "estimator/Request.h"
#include "interval/Interval.h"

// The rule that turns one box's counts into its verdict: the paving's test,
// its outward-rounded variant and the certification all count the same way.

// nCertain measurements certainly hold the prediction over the box,
// nPossible may hold it (nCertain among them). TriTrue when every vector of
// the box has q outliers under the rule, TriFalse when none has. Any int q
// is accepted: a negative q, or one above the measurements, rejects every box.
[[nodiscard]] constexpr TriBool verdictOf(int nCertain, int nPossible, int q, Rule rule) noexcept {
  // 6 - q must not overflow for the lowest q.
  const long long nRequired = static_cast<long long>(kMeasurementCount) - q;
  // Under at-most, nCertain < nRequired from here on, so the two rejections
  // below are the same for both rules.
  if (rule == Rule::AtMost ? nCertain >= nRequired
                           : nCertain == nRequired && nPossible == nRequired) {
    return TriTrue;
  }
  if (nCertain > nRequired || nPossible < nRequired) {
    return TriFalse;
  }
  return TriMaybe;
}

// The rule in words, before "q outliers": "exactly" or "at most".
[[nodiscard]] constexpr const char* ruleWords(Rule rule) noexcept {
  return rule == Rule::AtMost ? "at most" : "exactly";
}
