#include "app/ProblemStart.h"

#include <memory>

#include "estimator/RunCheck.h"
#include "platform/Counted.h"
#include "platform/NumberText.h"
#include "results/Summary.h"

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

Status checkFirstRun(const ProblemFile& file, const QString& path) {
  const ProblemStart start = problemStart(file.defaults);
  RunRequest run = start.settings;
  run.q = static_cast<int>(start.q);  // the reader keeps it within 0 to kMaxMeasurements
  const Prior& p = file.problem.prior;
  run.prior = {p.p1Lower, p.p1Upper, p.p2Lower, p.p2Upper};
  // Borrowed for the check alone: no copy of the measurements.
  run.problem = std::shared_ptr<const Problem>(std::shared_ptr<const Problem>(), &file.problem);
  if (const Result<void, RunRefusal> checked = checkRun(run); !checked.ok()) {
    return Error{path.toStdString() + ": " + refusalText(checked.error())};
  }
  return {};
}

std::string problemStartText(const ProblemFile& file) {
  const Problem& problem = file.problem;
  const ProblemStart start = problemStart(file.defaults);
  const Prior& p = problem.prior;
  const auto number = [](double v) { return numberText(v); };
  return "problem: " + problem.name + "\nmodel: y = " + problem.model.text + ", " +
         counted(static_cast<long long>(problem.measurements.size()), "measurement") +
         "\nprior: [" + number(p.p1Lower) + ", " + number(p.p1Upper) + "] x [" + number(p.p2Lower) +
         ", " + number(p.p2Upper) + "]\nfirst run: q = " + std::to_string(start.q) + " (" +
         ruleName(start.settings.rule) + "), resolution " + number(start.settings.resolution) +
         ", rounding " + roundingName(start.settings.rounding) + "\n";
}
