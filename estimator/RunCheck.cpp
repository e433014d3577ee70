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
    if (!priorBoundInRange(bound, builtIn)) {
      return RunRefusal{priorText(b) + " out of range", accepted};
    }
  }
  if (const char* fault = priorShapeFault(b, builtIn); fault != nullptr) {
    return RunRefusal{priorText(b) + fault, accepted};
  }
  return std::nullopt;
}

}  // namespace

bool priorBoundInRange(double bound, bool builtIn) noexcept {
  // The built-in model is written out by hand; a problem's is evaluated
  // wherever it is defined.
  return std::isfinite(bound) && !(builtIn && std::fabs(bound) > kMaxBuiltInPriorBound);
}

const char* priorShapeFault(const BoxBounds& prior, bool builtIn) noexcept {
  if (!(prior.p1Inf < prior.p1Sup) || !(prior.p2Inf < prior.p2Sup)) {
    return " has an empty side";
  }
  if (builtIn && !(prior.p2Inf > 0)) {
    return " reaches p2 <= 0, where the model divides by p2";
  }
  return nullptr;
}

std::string refusalText(const RunRefusal& refusal) {
  return refusal.problem + "; accepted: " + refusal.accepted;
}

Result<void, RunRefusal> checkRun(const RunRequest& request) {
  const double eps = request.resolution;
  if (!resolutionInRange(eps)) {
    return RunRefusal{"resolution " + numberText(eps) + " out of range", kResolutionAccepted};
  }
  const BoxBounds& prior = request.prior;
  if (std::optional<RunRefusal> refused = priorRefusal(prior, request.problem->builtIn)) {
    return *refused;
  }
  if (!request.problem->builtIn) {
    const auto n = static_cast<long long>(request.problem->measurements.size());
    if (!outlierCountInRange(request.q, n)) {
      return RunRefusal{"outlier count " + std::to_string(request.q) + " out of range for " +
                            counted(n, "measurement"),
                        outliersAccepted(n)};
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
