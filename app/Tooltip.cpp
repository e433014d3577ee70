#include "app/Tooltip.h"

#include <QLocale>
#include <QStringList>

namespace {

// The centre of a pixel in world units, through the float scale and offset
// with which the frame maps the world onto the pixels.
double worldOf(int pixel, int pixels, double lower, double upper, bool downwards) {
  const double width = upper - lower;
  const float scale = static_cast<float>(pixels / (downwards ? -width : width));
  const float offset =
      static_cast<float>(-static_cast<double>(scale) * (downwards ? upper : lower));
  return (pixel + 0.5 - offset) / static_cast<double>(scale);
}

QString exact(double v) {
  return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString rounded(double v) {
  return QString::number(v, 'g', 4);
}

QString boxText(const BoxBounds& b) {
  return QStringLiteral("p1 in [%1, %2], p2 in [%3, %4]")
      .arg(exact(b.p1Inf), exact(b.p1Sup), exact(b.p2Inf), exact(b.p2Sup));
}

QString wholePriorText(const PictureInfo& info, const SettledBox& prior) {
  const QString count = QStringLiteral("%1 %2 outliers")
                            .arg(info.record.rule == Rule::AtMost ? QStringLiteral("at most")
                                                                  : QStringLiteral("exactly"))
                            .arg(info.record.outliers);
  const QString domain = QStringLiteral("[%1, %2] x [%3, %4]")
                             .arg(exact(prior.bounds.p1Inf), exact(prior.bounds.p1Sup),
                                  exact(prior.bounds.p2Inf), exact(prior.bounds.p2Sup));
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

QString classText(BoxClass cls) {
  switch (cls) {
    case BoxClass::Feasible:
      return QStringLiteral("feasible box");
    case BoxClass::Infeasible:
      return QStringLiteral("infeasible box");
    case BoxClass::Boundary:
      break;
  }
  return QStringLiteral("boundary box (below the resolution, undecided)");
}

}  // namespace

QString pictureTooltip(const PictureInfo& info, QPoint pixel) {
  if (!info.drawn || pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= info.size.width() ||
      pixel.y() >= info.size.height()) {
    return {};
  }
  const BoxBounds& f = info.frame;
  const double x = worldOf(pixel.x(), info.size.width(), f.p1Inf, f.p1Sup, false);
  const double y = worldOf(pixel.y(), info.size.height(), f.p2Inf, f.p2Sup, true);
  if (info.view == View::Data) {
    return QStringLiteral("t = %1, y = %2").arg(rounded(x), rounded(y));
  }
  QStringList lines{QStringLiteral("p1 = %1, p2 = %2").arg(rounded(x), rounded(y))};
  // The last box painted over the point is the one that shows.
  const std::vector<SettledBox>& boxes = info.record.boxes;
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const BoxBounds& b = it->bounds;
    if (x >= b.p1Inf && x <= b.p1Sup && y >= b.p2Inf && y <= b.p2Sup) {
      if (it->wholePrior) {
        lines << wholePriorText(info, *it);
      } else {
        lines << classText(it->cls) + QStringLiteral(": ") + boxText(b) +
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
