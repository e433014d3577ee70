/*
 * Draws a request's view on a form, either by running the paving or by replaying a whole run's
 * record up to a given test. Each drawing function derives its frame from the request's prior and
 * problem and passes on the mode that matches the view. All but the onward redraw lay the
 * background first.
 */
#include "estimator/Scenarios.h"

#include "estimator/Sivia.h"
#include "plot/Repere.h"

void setPrior(box& prior, const BoxBounds& bounds) {
  prior.item(1) = Interval(bounds.p1Inf, bounds.p1Sup);
  prior.item(2) = Interval(bounds.p2Inf, bounds.p2Sup);
}

PlotFrame viewFrame(View view, DrawingSurface& form, const box& prior, const Problem& problem) {
  if (view == View::Parameters) {
    return {form, prior.item(1).inf(), prior.item(1).sup(), prior.item(2).inf(),
            prior.item(2).sup()};
  }
  return {form, dataWorldOf(problem).frame};
}

void runView(DrawingSurface& form, const RunRequest& request, const RunOutputs& outputs) {
  const box prior = boxOf(request.prior);
  const PlotFrame frame = viewFrame(request.view, form, prior, *request.problem);
  if (request.view == View::Parameters) {
    frame.drawBox(prior, clWhite, clWhite, bsSolid);
    runSivia(frame, request, ModeParameters, outputs);
  } else {
    frame.clear();
    runSivia(frame, request, ModeData, outputs);
  }
}

void redrawView(DrawingSurface& form, const RunRequest& request, const RunRecord& whole,
                const StepIndex& index, std::uint64_t k) {
  const box prior = boxOf(request.prior);
  const PlotFrame frame = viewFrame(request.view, form, prior, *request.problem);
  if (request.view == View::Parameters) {
    // The white goes down before the boxes: whatever is still unsettled after k tests shows it.
    frame.drawBox(prior, clWhite, clWhite, bsSolid);
    redrawStopped(frame, request, ModeParameters, whole, index, k);
  } else {
    frame.clear();
    redrawStopped(frame, request, ModeData, whole, index, k);
  }
}

void redrawViewOnward(DrawingSurface& form, const RunRequest& request, const RunRecord& whole,
                      const StepIndex& index, std::uint64_t from, std::uint64_t k) {
  const box prior = boxOf(request.prior);
  const PlotFrame frame = viewFrame(request.view, form, prior, *request.problem);
  // No background here, since it would wipe the picture being added to. redrawStopped takes k
  // before from, the reverse of this function's order, and swapping them would still compile.
  redrawStopped(frame, request, request.view == View::Parameters ? ModeParameters : ModeData, whole,
                index, k, from);
}
