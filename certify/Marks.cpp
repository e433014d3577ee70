#include "certify/Marks.h"

#include <cstddef>
#include <optional>

#include "estimator/BuiltInTest.h"
#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "model/Problem.h"
#include "plot/Repere.h"

std::size_t drawUnconfirmed(View view, DrawingSurface& form, const box& prior,
                            const RunRecord& record, const Certification& certification) {
  const PlotFrame frame = viewFrame(view, form, prior, *record.problem);
  std::size_t drawn = 0;
  if (view == View::Parameters) {
    const Colours mark = paintOf(Paint::Unconfirmed);
    box marked(2, true);
    for (std::size_t i = 0; i < record.boxes.size(); ++i) {
      const SettledBox& s = record.boxes[i];
      if (isUnconfirmed(s, certification.boxes[i])) {
        setPrior(marked, s.bounds);
        frame.drawBox(marked, mark.brush, mark.pen, bsSolid);
        ++drawn;
      }
    }
    return drawn;
  }
  // Every test that answered TriTrue drew the curve of its box's midpoint;
  // the same samples through the same frame cover that curve exactly. The
  // brush fills what a dot's pen leaves inside it.
  const Colours mark = paintOf(Paint::UnconfirmedCurves);
  std::optional<ProblemCurves> own;
  const CurveFamily& curves = curvesOf(*record.problem, own);
  for (std::size_t i = 0; i < record.decisions.size(); ++i) {
    const Decision& d = record.decisions[i];
    if (!isUnconfirmedCurve(d, certification.decisions[i])) {
      continue;
    }
    if (drawn == 0) {
      form.Canvas().Brush.setColor(mark.brush);
    }
    frame.drawCurve(curves, Interval(d.bounds.p1Inf, d.bounds.p1Sup).mid(),
                    Interval(d.bounds.p2Inf, d.bounds.p2Sup).mid(), mark.pen);
    ++drawn;
  }
  return drawn;
}
