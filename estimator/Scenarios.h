#pragma once

#include <optional>

#include "estimator/Sivia.h"
#include "interval/Box.h"
#include "platform/Surface.h"

// The two runs that the window's buttons start, written once so that the
// window and the headless renderer draw exactly the same calls.

// The prior domain of (p1, p2) that the window paves.
inline constexpr BoxBounds kPrior{-2, 8, 0.01, 3};

// Sets the prior to bounds, the window's [-2, 8] x [0.01, 3] by default.
void setPrior(box& prior, const BoxBounds& bounds = kPrior);

// Which of the two runs.
enum class View { Parameters, Data };

// The paver's mode that draws the view.
[[nodiscard]] constexpr int modeOf(View view) noexcept {
  return view == View::Parameters ? ModeParameters : ModeData;
}
// The view that a mode draws; nothing for a run that draws nothing.
[[nodiscard]] constexpr std::optional<View> viewOf(int mode) noexcept {
  if (mode == ModeParameters) {
    return View::Parameters;
  }
  if (mode == ModeData) {
    return View::Data;
  }
  return std::nullopt;
}
// "parameters" or "data": the view as the command line and the exports name it.
[[nodiscard]] constexpr const char* viewKeyword(View view) noexcept {
  return view == View::Parameters ? "parameters" : "data";
}

// The frame that the view draws through on the form: the prior for the
// parameter view, kDataFrame for the data view.
[[nodiscard]] PlotFrame viewFrame(View view, DrawingSurface& form, const box& prior);

// The parameter view: a frame over the prior, the prior painted white, then
// the run in ModeParameters.
void runParametersView(DrawingSurface& form, const box& prior, int q);
void runParametersView(DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs);

// The data view's world: t over [-1, 8], y over [-2, 4].
inline constexpr BoxBounds kDataFrame{-1, 8, -2, 4};

// The data view: the fixed frame [-1, 8] x [-2, 4], cleared, then the run in
// ModeData.
void runDataView(DrawingSurface& form, const box& prior, int q);
void runDataView(DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs);

// The run of that view on a prior just set by setPrior: what the renderer
// draws, and what the tests take for reference.
void runView(View view, DrawingSurface& form, int q);
// The same on a prior of the caller's (the parameter view frames it) with
// the given knobs.
void runView(View view, DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs);
