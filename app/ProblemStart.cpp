#include "app/ProblemStart.h"

#include "estimator/Verdict.h"
#include "platform/NumberText.h"

ProblemStart problemStart(const ProblemDefaults& defaults) {
  ProblemStart start;
  if (defaults.rule) {
    start.settings.rule = *defaults.rule == Counting::AtMost ? Rule::AtMost : Rule::Exactly;
  }
  start.settings.resolution = defaults.resolution.value_or(kResolution);
  // A problem of the user's is paved with a true enclosure unless its file
  // asks otherwise, as the renderer does.
  start.settings.rounding = defaults.rounding.value_or(Rounding::Outward);
  start.q = defaults.outliers.value_or(0);
  return start;
}

std::string problemStartText(const ProblemFile& file) {
  const Problem& problem = file.problem;
  const ProblemStart start = problemStart(file.defaults);
  const Prior& p = problem.prior;
  const auto number = [](double v) { return numberText(v); };
  return "problem: " + problem.name + "\nmodel: y = " + problem.model.text + ", " +
         std::to_string(problem.measurements.size()) + " measurements\nprior: [" +
         number(p.p1Lower) + ", " + number(p.p1Upper) + "] x [" + number(p.p2Lower) + ", " +
         number(p.p2Upper) + "]\nfirst run: q = " + std::to_string(start.q) + " (" +
         ruleWords(start.settings.rule) + "), resolution " + number(start.settings.resolution) +
         ", rounding " + roundingName(start.settings.rounding) + "\n";
}
