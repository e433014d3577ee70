#pragma once

#include <cstdint>

#include "estimator/DataWorld.h"
#include "estimator/Request.h"
#include "estimator/Sivia.h"
#include "interval/Box.h"
#include "platform/Surface.h"

// The two runs that the window's buttons start, written once so that the
// window and the headless renderer draw exactly the same calls.

// Sets the prior to bounds, the window's [-2, 8] x [0.01, 3] by default.
void setPrior(box& prior, const BoxBounds& bounds = kPrior);

// The frame that the view draws through on the form: the prior for the
// parameter view, the problem's data world for the
// data view.
[[nodiscard]] PlotFrame viewFrame(View view, DrawingSurface& form, const box& prior,
                                  const Problem& problem);

// The run that request asks for on the form, reporting to outputs: what the
// window, the renderer and the picture writer draw, and what the tests take
// for reference. The parameter view frames the prior, paints it white, then
// runs in ModeParameters; the data view clears the frame of its problem's
// data world ([-1, 8] x [-2, 4] for the built-in one), then runs in ModeData. The request's size is
// the caller's: the form has its own.
void runView(DrawingSurface& form, const RunRequest& request, const RunOutputs& outputs = {});

// The run of request stopped after k tests, as runView draws it, redrawn
// from the whole run's record and index on the form, with no test run.
void redrawView(DrawingSurface& form, const RunRequest& request, const RunRecord& whole,
                const StepIndex& index, std::uint64_t k);
// On a form that holds redrawView's picture of the run stopped after from
// tests (from at most k), turns it into the picture stopped after k.
void redrawViewOnward(DrawingSurface& form, const RunRequest& request, const RunRecord& whole,
                      const StepIndex& index, std::uint64_t from, std::uint64_t k);
