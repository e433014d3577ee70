#pragma once

#include "estimator/Request.h"
#include "model/Verdict.h"

// The rule as the run asks for it and as the model room counts it: the
// paving's test, a problem's test and the certification all count the same
// way, through countVerdict.

// The model room's name of the rule.
[[nodiscard]] constexpr Counting countingOf(Rule rule) noexcept {
  return rule == Rule::AtMost ? Counting::AtMost : Counting::Exactly;
}

// The run's rule of the model room's, as a problem file and kRuleNames give it.
[[nodiscard]] constexpr Rule ruleOf(Counting counting) noexcept {
  return counting == Counting::AtMost ? Rule::AtMost : Rule::Exactly;
}

// The rule in words, before "q outliers": "exactly" or "at most".
[[nodiscard]] constexpr const char* ruleWords(Rule rule) noexcept {
  return rule == Rule::AtMost ? "at most" : "exactly";
}
