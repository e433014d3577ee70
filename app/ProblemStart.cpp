/*
 * Derives the first run of a problem file and uses it twice: checkFirstRun tests whether it may
 * run, and problemStartText prints it. Both go through firstRun, so the text describes the very
 * settings that were checked.
 */
#include "app/ProblemStart.h"

#include <memory>

#include "estimator/RunCheck.h"
#include "estimator/RunDefaults.h"
#include "platform/Counted.h"
#include "platform/NumberText.h"
#include "results/Summary.h"

RunRequest firstRun(const ProblemFile& file) {
  return withProblemDefaults(RunRequest{}, file.defaults, file.problem.prior);
}

Status checkFirstRun(const ProblemFile& file, const QString& path) {
  // firstRun leaves the problem out, so it is added below for checkRun to see.
  RunRequest run = firstRun(file);
  // Borrowed for the check alone: no copy of the measurements.
  run.problem = std::shared_ptr<const Problem>(std::shared_ptr<const Problem>(), &file.problem);
  // The pointer set above owns nothing, so run must not outlive file; here it ends with the
  // function.
  if (const Result<void, RunRefusal> checked = checkRun(run); !checked.ok()) {
    return Error{path.toStdString() + ": " + refusalText(checked.error())};
  }
  return {};
}

std::string problemStartText(const ProblemFile& file) {
  const Problem& problem = file.problem;
  const RunRequest start = firstRun(file);
  const Prior& p = problem.prior;
  const auto number = [](double v) { return numberText(v); };
  return "problem: " + problem.name + "\nmodel: y = " + problem.model.text + ", " +
         counted(static_cast<long long>(problem.measurements.size()), "measurement") +
         "\nprior: [" + number(p.p1Lower) + ", " + number(p.p1Upper) + "] x [" + number(p.p2Lower) +
         ", " + number(p.p2Upper) + "]\nfirst run: q = " + std::to_string(start.q) + " (" +
         ruleName(start.rule) + "), resolution " + number(start.resolution) + ", rounding " +
         roundingName(start.rounding) + "\n";
}
