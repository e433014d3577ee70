/*
 * Builds the tooltip for a pixel of a picture. The pixel is mapped back to world coordinates; on
 * the data view these are the whole answer, otherwise the boxes shown are searched for the one
 * visible there, and its class, bounds and depth follow, then the arithmetic of the run. A prior
 * settled as a whole gets a sentence with the reason instead. boundText() shortens the bounds to
 * the digits that matter at the box's width.
 */
#include "app/Tooltip.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <span>

#include "estimator/Sivia.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "platform/Counted.h"
#include "platform/NumberText.h"
#include "plot/Mapping.h"

namespace {

// Numbers as the renderer prints them, so that both read the same.
QString exact(double v) {
  return QString::fromStdString(numberText(v));
}

QString rounded(double v) {
  return QString::fromStdString(numberText(v, Digits::significant(4)));
}

// Every box of one depth has the same widths, so a box's neighbours lie
// one width away.
QString boxText(const BoxBounds& b) {
  const double w1 = b.p1Sup - b.p1Inf;
  const double w2 = b.p2Sup - b.p2Inf;
  return QStringLiteral("p1 in [%1, %2], p2 in [%3, %4]")
      .arg(boundText(b.p1Inf, w1), boundText(b.p1Sup, w1), boundText(b.p2Inf, w2),
           boundText(b.p2Sup, w2));
}

// Goes from the special reasons to the general one: first a negative q, then more outliers than
// measurements, and only then a verdict on the prior itself. The first two hold for any prior, so
// blaming the domain would mislead.
QString wholePriorText(const PictureInfo& info, const SettledBox& prior) {
  const int q = info.record.outliers;
  const QString domain = QStringLiteral("[%1, %2] x [%3, %4]")
                             .arg(exact(prior.bounds.p1Inf), exact(prior.bounds.p1Sup),
                                  exact(prior.bounds.p2Inf), exact(prior.bounds.p2Sup));
  // Counts that no parameter vector can have: the test rejects every box.
  if (prior.cls == BoxClass::Infeasible && q < 0) {
    return QStringLiteral(
               "The whole prior was found infeasible at once: no parameter vector can "
               "have a negative number of outliers (q = %1), so none in %2 fits.")
        .arg(q)
        .arg(domain);
  }
  // Signed, so that the comparison with q does not turn a negative q into a huge number.
  const auto n = static_cast<long long>(info.record.problem->measurements.size());
  // Only for the exact rule: 6 outliers among 5 measurements are impossible, but "at most 6" holds
  // for every parameter vector.
  if (prior.cls == BoxClass::Infeasible && info.record.rule == Rule::Exactly && q > n) {
    return QStringLiteral(
               "The whole prior was found infeasible at once: with %1 no parameter vector "
               "can have %2, so none in %3 fits.")
        .arg(QString::fromStdString(counted(n, "measurement")),
             QString::fromStdString(counted(q, "outlier")), domain);
  }
  const QString count = QStringLiteral("%1 %2").arg(QLatin1StringView(ruleWords(info.record.rule)),
                                                    QString::fromStdString(counted(q, "outlier")));
  return prior.cls == BoxClass::Feasible
             ? QStringLiteral(
                   "The whole prior was found feasible at once: every parameter "
                   "vector in %1 has %2.")
                   .arg(domain, count)
             : QStringLiteral(
                   "The whole prior was found infeasible at once: no parameter "
                   "vector in %1 has %2.")
                   .arg(domain, count);
}

QString classText(const SettledBox& b, double resolution) {
  switch (b.cls) {
    case BoxClass::Feasible:
      return QStringLiteral("feasible box");
    case BoxClass::Infeasible:
      return QStringLiteral("infeasible box");
    case BoxClass::Boundary:
      break;
  }
  // Far from 0 a box one double wide can be wider than the resolution.
  const box x = boxOf(b.bounds);
  // At or above the resolution, a box is left undecided only because neither side can be split;
  // below it, the resolution ended the bisection.
  if (x.maxWidth() >= resolution && sideToSplit(x, resolution) == 0) {
    return QStringLiteral("boundary box (too narrow for the doubles to split, undecided)");
  }
  return QStringLiteral("boundary box (below the resolution, undecided)");
}

}  // namespace

// Finds the fewest digits that still lie within half a spacing of the bound, so that neighbouring
// bounds stay apart. For 0.30078125 and a spacing of 0.01, one digit is enough: 0.3 is off by
// 0.00078, less than 0.005. With a spacing of 0.001 it takes three digits, 0.301.
QString boundText(double bound, double spacing) {
  // Written as a negation so that a NaN spacing is caught along with zero and negative ones; none
  // of them could end the search sensibly.
  if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(bound)) {
    return exact(bound);
  }
  for (int digits = 1; digits < 17; ++digits) {
    const double rounded = QString::number(bound, 'g', digits).toDouble();
    if (std::fabs(rounded - bound) < spacing / 2) {
      return exact(rounded);
    }
  }
  // No shorter form came close enough, so the bound is printed in full.
  return exact(bound);
}

QString pictureTooltip(const PictureInfo& info, QPoint pixel) {
  // An empty text for a picture not drawn yet or a pixel outside it; the mapping below relies on
  // the pixel lying inside.
  if (!info.drawn || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= info.size.width() ||
      pixel.y() >= info.size.height()) {
    return {};
  }
  const FrameMapping mapping = mappingOf(info.frame, info.size.width(), info.size.height());
  const double x = mapping.xAt(pixel.x());
  const double y = mapping.yAt(pixel.y());
  // The boxes are bounds on p1 and p2, so a point in t and y has nothing to look up in them.
  if (info.view == View::Data) {
    return QStringLiteral("t = %1, y = %2").arg(rounded(x), rounded(y));
  }
  QStringList lines{QStringLiteral("p1 = %1, p2 = %2").arg(rounded(x), rounded(y))};
  // The last box painted over the point is the one that shows.
  const std::span<const SettledBox> boxes =
      std::span(info.record.boxes).first(std::min(info.shownBoxes, info.record.boxes.size()));
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const BoxBounds& b = it->bounds;
    // Both ends count, so a point on a shared edge lies in both boxes, and the search from the
    // back picks the one painted later. If no box holds the point, the text goes on without a box
    // line.
    if (x >= b.p1Inf && x <= b.p1Sup && y >= b.p2Inf && y <= b.p2Sup) {
      if (it->wholePrior) {
        lines << wholePriorText(info, *it);
      } else {
        lines << classText(*it, info.record.resolution) + QStringLiteral(": ") + boxText(b) +
                     QStringLiteral(", depth %1").arg(it->depth);
      }
      break;
    }
  }
  // Which arithmetic decided the boxes: the window's runs round to nearest.
  lines << (info.record.rounding == Rounding::Outward
                ? QStringLiteral("arithmetic: rounded outward")
                : QStringLiteral("arithmetic: round to nearest"));
  return lines.join(u'\n');
}
