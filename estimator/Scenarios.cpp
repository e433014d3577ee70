#include "estimator/Scenarios.h"

#include "estimator/Sivia.h"
#include "plot/Repere.h"

void setPrior(box& prior, const BoxBounds& bounds) {
  prior.item(1) = Interval(bounds.p1Inf, bounds.p1Sup);
  prior.item(2) = Interval(bounds.p2Inf, bounds.p2Sup);
}

PlotFrame viewFrame(View view, DrawingSurface& form, const box& prior) {
  if (view == View::Parameters) {
    return {form, prior.item(1).inf(), prior.item(1).sup(), prior.item(2).inf(),
            prior.item(2).sup()};
  }
  return {form, kDataFrame.p1Inf, kDataFrame.p1Sup, kDataFrame.p2Inf, kDataFrame.p2Sup};
}

void runParametersView(DrawingSurface& form, const box& prior, int q) {
  runParametersView(form, prior, q, RunKnobs{});
}

void runParametersView(DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs) {
  const PlotFrame frame = viewFrame(View::Parameters, form, prior);
  frame.drawBox(prior, clWhite, clWhite, bsSolid);
  runSivia(frame, prior, q, ModeParameters, knobs);
}

void runDataView(DrawingSurface& form, const box& prior, int q) {
  runDataView(form, prior, q, RunKnobs{});
}

void runDataView(DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs) {
  const PlotFrame frame = viewFrame(View::Data, form, prior);
  frame.clear();
  runSivia(frame, prior, q, ModeData, knobs);
}

void runView(View view, DrawingSurface& form, int q) {
  box prior(2, true);
  setPrior(prior);
  runView(view, form, prior, q, RunKnobs{});
}

void runView(View view, DrawingSurface& form, const box& prior, int q, const RunKnobs& knobs) {
  if (view == View::Parameters) {
    runParametersView(form, prior, q, knobs);
  } else {
    runDataView(form, prior, q, knobs);
  }
}
