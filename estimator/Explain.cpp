/*
 * Runs the request's own inclusion test on one box and records how it reached its verdict.
 * withRunTest supplies the test for the problem, q, rule and rounding; its check passes each
 * prediction to a callback that appends the facts and updates the counts, then returns the
 * verdict.
 */
#include "estimator/Explain.h"

#include <cstddef>

#include "estimator/BuiltInTest.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "model/Rounding.h"
#include "model/Verdict.h"

namespace {

// certain is looked at first, so Undecided is left for possible without certain.
MeasurementVerdict measurementVerdict(bool certain, bool possible) {
  return certain    ? MeasurementVerdict::Inside
         : possible ? MeasurementVerdict::Undecided
                    : MeasurementVerdict::Outside;
}

}  // namespace

TestExplanation explainTest(const RunRequest& request, const BoxBounds& bounds) {
  const Problem& problem = *request.problem;
  return withRunTest(problem, request.q, request.rule, request.rounding, [&](auto& test) {
    TestExplanation e;
    e.bounds = bounds;
    e.measurements.reserve(problem.measurements.size());
    const Interval p1(bounds.p1Inf, bounds.p1Sup);
    const Interval p2(bounds.p2Inf, bounds.p2Sup);
    e.verdict =
        test.check(p1, p2, [&](std::size_t k, const Prediction& y, bool certain, bool possible) {
          MeasurementFacts f;
          f.t = problem.measurements[k].t.nearest;
          // Outward: the widest measurement its decimals may denote, since
          // inside means inside every one and outside outside all of them.
          f.lower = test.lowest(k);
          f.upper = test.highest(k);
          f.definedEverywhere = y.total;
          f.definedNowhere = y.value.empty();
          // An empty enclosure has no bounds to read; both stay 0.
          if (!f.definedNowhere) {
            f.predictedInf = y.value.inf();
            f.predictedSup = y.value.sup();
          }
          f.verdict = measurementVerdict(certain, possible);
          // A measurement both certain and possible adds to both counts: one inside, one undecided
          // and one outside give nCertain 1 and nPossible 2.
          e.nCertain += certain ? 1 : 0;
          e.nPossible += possible ? 1 : 0;
          e.measurements.push_back(f);
        });
    e.required = test.required();
    return e;
  });
}
