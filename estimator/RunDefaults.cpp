/*
 * Settles each setting on its own, in the request's by-value copy: a given one stays, another
 * comes from the problem or a fallback.
 */
#include "estimator/RunDefaults.h"

#include "estimator/Verdict.h"

RunRequest withProblemDefaults(RunRequest request, const ProblemDefaults& defaults,
                               const Prior& prior, const GivenSettings& given) {
  const RunRequest builtIn;
  if (!given.q) {
    // 0 to the number of measurements: within kMaxMeasurements.
    request.q = defaults.outliers ? static_cast<int>(*defaults.outliers) : builtIn.q;
  }
  if (!given.rule) {
    request.rule = defaults.rule ? ruleOf(*defaults.rule) : builtIn.rule;
  }
  if (!given.resolution) {
    request.resolution = defaults.resolution.value_or(builtIn.resolution);
  }
  if (!given.rounding) {
    // Named here, not read from builtIn, so changing RunRequest's own default rounding does not
    // reach these runs.
    request.rounding = defaults.rounding.value_or(Rounding::Outward);
  }
  if (!given.prior) {
    request.prior = {prior.p1Lower, prior.p1Upper, prior.p2Lower, prior.p2Upper};
  }
  return request;
}
