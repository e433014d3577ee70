#pragma once

#include <string>

#include "estimator/Request.h"
#include "platform/Result.h"

// Whether a run may start: the rules that the renderer, the window and its
// --check all apply to the run they are about to start, so that they accept
// and refuse the same runs in the same words. Qt-free.

// The built-in model is written out by hand: its prior lies within this.
inline constexpr double kMaxBuiltInPriorBound = 1e6;
// The paving's depth bound: a side of a million resolutions would bisect for
// ever and keep every box.
inline constexpr double kMaxResolutionsPerSide = 1e5;

// Whether bound may bound a prior: finite, and for the built-in problem
// within kMaxBuiltInPriorBound. NaN is refused.
[[nodiscard]] bool priorBoundInRange(double bound, bool builtIn) noexcept;

// What is wrong with prior, whose bounds are in range, in the words that
// follow its text (" has an empty side", ...); null when nothing is.
[[nodiscard]] const char* priorShapeFault(const BoxBounds& prior, bool builtIn) noexcept;

// Why a run is refused: what is wrong, and what is accepted instead.
struct RunRefusal {
  std::string problem;
  std::string accepted;
};

// "PROBLEM; accepted: ACCEPTED", the line each front-end prints after its own
// prefix.
[[nodiscard]] std::string refusalText(const RunRefusal& refusal);

// The run of request, refused when its resolution lies outside
// kMinResolution to kMaxResolution, its prior has a bound that is not finite
// or an empty side (for the built-in problem, a bound beyond
// kMaxBuiltInPriorBound or p2 down to 0), q lies outside 0 to n for a problem
// of n measurements (any int for the built-in problem), or a side of the
// prior is more than kMaxResolutionsPerSide resolutions long. Checked in that
// order; the first refusal is the one returned.
[[nodiscard]] Result<void, RunRefusal> checkRun(const RunRequest& request);
