#include "estimator/Explain.h"

#include <cstddef>

#include "estimator/BuiltInTest.h"
#include "estimator/RunRecord.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "model/Rounding.h"
#include "model/Verdict.h"

namespace {

MeasurementVerdict measurementVerdict(bool certain, bool possible) {
  return certain    ? MeasurementVerdict::Inside
         : possible ? MeasurementVerdict::Undecided
                    : MeasurementVerdict::Outside;
}

// The built-in problem's measurement as its test counted it.
MeasurementFacts builtInFacts(int k, const Interval& y, double lower, double upper, TriBool v) {
  MeasurementFacts f;
  f.t = static_cast<double>(k);
  f.lower = lower;
  f.upper = upper;
  f.definedNowhere = y.empty();
  if (!f.definedNowhere) {
    f.predictedInf = y.inf();
    f.predictedSup = y.sup();
  }
  f.verdict = measurementVerdict(v == TriTrue, v != TriFalse);
  return f;
}

TestExplanation explainBuiltIn(const RunRequest& request, const BoxBounds& bounds) {
  TestExplanation e;
  e.bounds = bounds;
  const box x = boxOf(bounds);
  MeasurementCounts counts;
  if (request.rounding == Rounding::Outward) {
    counts =
        countOutward(x, [&](int k, const Interval& y, const EnclosedMeasurement& data, TriBool v) {
          // The widest measurement its decimals may denote: inside means
          // inside every one, outside outside all of them.
          e.measurements.push_back(builtInFacts(k, y, data.lower.inf(), data.upper.sup(), v));
        });
  } else {
    box data(kMeasurementCount, true);
    for (int k = 1; k <= kMeasurementCount; ++k) {
      data.item(k) = nearestMeasurement(k);
    }
    counts = countNearest(x, data, [&](int k, const Interval& y, const Interval& m, TriBool v) {
      e.measurements.push_back(builtInFacts(k, y, m.inf(), m.sup(), v));
    });
  }
  e.nCertain = counts.nCertain;
  e.nPossible = counts.nPossible;
  e.required = static_cast<long long>(kMeasurementCount) - request.q;
  e.verdict = verdictOf(counts.nCertain, counts.nPossible, request.q, request.rule);
  return e;
}

template <class Arithmetic>
TestExplanation explainProblem(const RunRequest& request, const BoxBounds& bounds) {
  const Problem& problem = *request.problem;
  ModelTest<Arithmetic> test(problem, request.q, countingOf(request.rule));
  TestExplanation e;
  e.bounds = bounds;
  e.measurements.reserve(problem.measurements.size());
  const Interval p1(bounds.p1Inf, bounds.p1Sup);
  const Interval p2(bounds.p2Inf, bounds.p2Sup);
  e.verdict =
      test.check(p1, p2, [&](std::size_t k, const Prediction& y, bool certain, bool possible) {
        MeasurementFacts f;
        f.t = problem.measurements[k].t.nearest;
        f.lower = test.lowest(k);
        f.upper = test.highest(k);
        f.definedEverywhere = y.total;
        f.definedNowhere = y.value.empty();
        if (!f.definedNowhere) {
          f.predictedInf = y.value.inf();
          f.predictedSup = y.value.sup();
        }
        f.verdict = measurementVerdict(certain, possible);
        e.nCertain += certain ? 1 : 0;
        e.nPossible += possible ? 1 : 0;
        e.measurements.push_back(f);
      });
  e.required = test.required();
  return e;
}

}  // namespace

TestExplanation explainTest(const RunRequest& request, const BoxBounds& bounds) {
  if (!request.problem) {
    return explainBuiltIn(request, bounds);
  }
  return request.rounding == Rounding::Outward ? explainProblem<OutwardArithmetic>(request, bounds)
                                               : explainProblem<NearestArithmetic>(request, bounds);
}
