#include "estimator/RunCheck.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "model/Problem.h"
#include "platform/Counted.h"
#include "platform/NumberText.h"

namespace {

// Relative: the bounds and the resolution are decimals rounded to doubles,
// so a ratio at the limit in decimal (30 / 0.0003) may come out a few ulps
// above it, which is still the limit.
constexpr double kRatioTolerance = 1e-12;

std::string priorText(const BoxBounds& b) {
  return "prior [" + numberText(b.p1Inf) + ", " + numberText(b.p1Sup) + "] x [" +
         numberText(b.p2Inf) + ", " + numberText(b.p2Sup) + "]";
}

std::optional<RunRefusal> priorRefusal(const BoxBounds& b, bool builtIn) {
  const char* accepted = builtIn
                             ? "finite bounds within 1e6 with LO < HI on each side and p2 above 0"
                             : "finite bounds with LO < HI on each side";
  for (const double bound : {b.p1Inf, b.p1Sup, b.p2Inf, b.p2Sup}) {
    if (!std::isfinite(bound) || (builtIn && std::fabs(bound) > kMaxBuiltInPriorBound)) {
      return RunRefusal{priorText(b) + " out of range", accepted};
    }
  }
  if (!(b.p1Inf < b.p1Sup) || !(b.p2Inf < b.p2Sup)) {
    return RunRefusal{priorText(b) + " has an empty side", accepted};
  }
  if (builtIn && !(b.p2Inf > 0)) {
    return RunRefusal{priorText(b) + " reaches p2 <= 0, where the model divides by p2", accepted};
  }
  return std::nullopt;
}

}  // namespace

std::string refusalText(const RunRefusal& refusal) {
  return refusal.problem + "; accepted: " + refusal.accepted;
}

Result<void, RunRefusal> checkRun(const RunRequest& request) {
  const double eps = request.resolution;
  if (!(eps >= kMinResolution && eps <= kMaxResolution)) {
    return RunRefusal{"resolution " + numberText(eps) + " out of range", kResolutionAccepted};
  }
  const BoxBounds& prior = request.prior;
  if (std::optional<RunRefusal> refused = priorRefusal(prior, request.problem->builtIn)) {
    return *refused;
  }
  if (!request.problem->builtIn) {
    const auto n = static_cast<long long>(request.problem->measurements.size());
    if (request.q < 0 || request.q > n) {
      return RunRefusal{"outlier count " + std::to_string(request.q) + " out of range for " +
                            counted(n, "measurement"),
                        "a whole number from 0 to " + std::to_string(n)};
    }
  }
  // A width may overflow to infinity, which is refused too.
  const double side = std::max(prior.p1Sup - prior.p1Inf, prior.p2Sup - prior.p2Inf);
  if (!(side / eps <= kMaxResolutionsPerSide * (1 + kRatioTolerance))) {
    return RunRefusal{"resolution " + numberText(eps) + " too fine for the prior",
                      "at most 100000 resolutions along each side of the prior"};
  }
  return {};
}
