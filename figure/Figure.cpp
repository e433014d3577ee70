#include "figure/Figure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QTransform>
#include <QVariant>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/RasterCanvas.h"
#include "vector/SvgMarkup.h"

namespace {

constexpr int kTitleSize = 15;
constexpr int kAxisTitleSize = 13;
constexpr int kLabelSize = 12;  // ticks, legend, caption
constexpr int kMargin = 12;
constexpr int kTickLength = 5;
constexpr int kTickGap = 4;  // tick to its label
constexpr int kSwatch = 16;  // legend square, its black frame included
constexpr int kLegendRow = 22;
constexpr int kLegendGap = 20;  // plot frame to legend
constexpr int kMinimumWidth = 480;
constexpr int kTickTarget = 8;
constexpr int kLabelGapAlong = 6;  // between x labels side by side
constexpr int kLabelGapUp = 4;     // between y labels one above the other
// The widest caption line the wording gives (nine-digit counts, areas
// with exponents: about 870 pixels), with room to spare: the layout
// reserves the rows it takes broken to the figure's width.
constexpr double kCaptionWidest = 960;

int up(double v) {
  return static_cast<int>(std::ceil(v));
}

void appendNumber(std::string& out, double v) {
  // Two decimals are a hundredth of a pixel; trailing zeros dropped.
  std::array<char, 32> digits{};
  auto end =
      std::to_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed, 2)
          .ptr;
  while (end[-1] == '0') {
    --end;
  }
  if (end[-1] == '.') {
    --end;
  }
  std::string_view text(digits.data(), static_cast<std::size_t>(end - digits.data()));
  if (text == "-0") {
    text = "0";
  }
  out += text;
}

std::string svgPathData(const QPainterPath& path) {
  std::string d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        d += 'M';
        break;
      case QPainterPath::LineToElement:
        d += 'L';
        break;
      case QPainterPath::CurveToElement:
        d += 'C';
        break;
      case QPainterPath::CurveToDataElement:
        d += ' ';
        break;
    }
    appendNumber(d, e.x);
    d += ' ';
    appendNumber(d, e.y);
  }
  return d;
}

}  // namespace

Result<QString> loadFigureFont() {
  // Once per application object, whose font database it joins; kept on the
  // object itself, so that a later application loads it afresh.
  constexpr const char* kLoaded = "siviaFigureFont";
  QCoreApplication* const application = QCoreApplication::instance();
  if (application != nullptr) {
    if (const QString family = application->property(kLoaded).toString(); !family.isEmpty()) {
      return family;
    }
  }
  const QString file = QStringLiteral(SIVIA_FIGURE_FONT_FILE);
  if (!QFile::exists(file)) {
    return Error{QStringLiteral("the figure font '%1' is not installed (Debian package "
                                "fonts-dejavu-core)")
                     .arg(file)
                     .toStdString()};
  }
  const int id = QFontDatabase::addApplicationFont(file);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    return Error{QStringLiteral("cannot load the figure font '%1'").arg(file).toStdString()};
  }
  if (application != nullptr) {
    application->setProperty(kLoaded, families.first());
  }
  return families.first();
}

namespace {

// The 1, 2 or 5 times a power of ten nearest (hi - lo) / target; 0 where
// there is none: a step below the normal doubles has no exact power of ten.
double roundStep(double lo, double hi, int target) {
  if (!(hi > lo) || target < 1) {
    return 0;
  }
  const double raw = (hi - lo) / target;
  if (!(raw >= 10 * std::numeric_limits<double>::min()) || !std::isfinite(raw)) {
    return 0;
  }
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 5 : 10) * magnitude;
}

}  // namespace

std::vector<double> FigureLayout::ticks(double from, double to, int target) {
  const double lo = std::min(from, to);
  const double hi = std::max(from, to);
  std::vector<double> values;
  const double step = roundStep(lo, hi, target);
  if (step == 0) {
    return values;
  }
  // Multiples of the step, each computed afresh: no drift from adding. Past
  // 2^52 steps from 0 neighbouring multiples need not be distinct doubles.
  const double first = std::ceil(lo / step - 1e-9);
  const double last = std::floor(hi / step + 1e-9);
  constexpr double kExact = 0x1p52;
  if (!(std::fabs(first) < kExact && std::fabs(last) < kExact && last - first < 1000)) {
    return values;
  }
  for (double k = first; k <= last; ++k) {
    const double v = k * step;
    if (!values.empty() && !(v > values.back())) {
      return {};
    }
    values.push_back(v);
  }
  return values;
}

namespace {

// U+2212 for every minus sign of a number's text.
QString withMinusSigns(QString text) {
  return text.replace(u'-', QChar(0x2212));
}

}  // namespace

QString FigureLayout::tickLabel(double value, double step) {
  const int decimals = std::max(0, up(-std::log10(step) - 1e-9));
  // A multiple of the step that should be 0 prints as 0, not -0.
  const double shown = std::abs(value) < step / 2 ? 0.0 : value;
  if (decimals <= kMaxDecimals && step < kMinScientificStep) {
    return withMinusSigns(QString::number(shown, 'f', decimals));
  }
  if (shown == 0) {
    return QStringLiteral("0");
  }
  // As many significant digits as tell multiples of the step apart.
  const int digits = std::max(0, static_cast<int>(std::floor(std::log10(std::abs(shown))) -
                                                  std::floor(std::log10(step) + 1e-9)));
  return withMinusSigns(QString::number(shown, 'e', std::min(digits, 17)));
}

FigureLayout::AxisTicks FigureLayout::labelledTicks(double from, double to, int target) {
  AxisTicks t;
  t.values = ticks(from, to, target);
  const double step = t.values.size() >= 2
                          ? t.values[1] - t.values[0]
                          : roundStep(std::min(from, to), std::max(from, to), target);
  for (const double v : t.values) {
    t.labels.push_back(tickLabel(v, step));
  }
  for (std::size_t i = 1; i < t.labels.size(); ++i) {
    if (t.labels[i] == t.labels[i - 1]) {
      return {};
    }
  }
  return t;
}

FigureLayout::AxisTicks FigureLayout::endTicks(double from, double to) {
  AxisTicks t;
  for (const double v : {std::min(from, to), std::max(from, to)}) {
    std::array<char, 32> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    t.values.push_back(v);
    t.labels.push_back(withMinusSigns(QString::fromLatin1(digits.data(), end - digits.data())));
  }
  if (t.values[0] == t.values[1]) {
    t.values.pop_back();
    t.labels.pop_back();
  }
  return t;
}

QFont FigureLayout::font(int pixelSize, bool antialiased) const {
  QFont f(family_);
  f.setPixelSize(pixelSize);
  // The same outlines and advances on every machine.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(antialiased ? QFont::NoFontMerging
                                 : QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoAntialias));
  f.setKerning(false);
  // Nothing left for a painter to take from the desktop's font (its weight,
  // stretch, spacing, style name): the picture's text is the outlines'.
  f.setResolveMask(QFont::AllPropertiesResolved);
  return f;
}

namespace {

// The pixel of value v on an axis from `from` (pixel 0) to `to` (the last
// pixel), clamped to the axis: ticks stay inside the frame.
int tickPixel(double v, double from, double to, int length) {
  const double at = std::floor(length * (v - from) / (to - from));
  if (!(at > 0)) {
    return 0;
  }
  return at < length - 1 ? static_cast<int>(at) : std::max(length - 1, 0);
}

}  // namespace

FigureLayout::AxisTicks FigureLayout::fitTicks(const FigureAxis& axis, int length,
                                               bool along) const {
  const QFontMetricsF label(font(kLabelSize));
  // Neighbouring labels apart by a gap: side by side along the x axis, one
  // above the other (digits a cap height tall) up the y axis.
  const auto fits = [&](const AxisTicks& t) {
    for (std::size_t i = 1; i < t.values.size(); ++i) {
      const int distance = std::abs(tickPixel(t.values[i], axis.from, axis.to, length) -
                                    tickPixel(t.values[i - 1], axis.from, axis.to, length));
      const double needed =
          along
              ? (label.horizontalAdvance(t.labels[i]) + label.horizontalAdvance(t.labels[i - 1])) /
                        2 +
                    kLabelGapAlong
              : label.capHeight() + kLabelGapUp;
      if (distance < needed) {
        return false;
      }
    }
    return true;
  };
  AxisTicks single;
  for (int target = kTickTarget; target >= 1; --target) {
    AxisTicks t = labelledTicks(axis.from, axis.to, target);
    if (!t.values.empty() && fits(t)) {
      return t;
    }
    if (single.values.empty() && !t.values.empty()) {
      single = {{t.values.front()}, {t.labels.front()}};
    }
  }
  AxisTicks ends = endTicks(axis.from, axis.to);
  if (single.values.empty() && fits(ends)) {
    return ends;
  }
  // Too short an axis for two labels: one, a round value where there is one.
  if (single.values.empty()) {
    single = {{ends.values.front()}, {ends.labels.front()}};
  }
  return single;
}

FigureLayout::FigureLayout(FigureFrame frame, const QString& fontFamily)
    : frame_(std::move(frame)), family_(fontFamily) {
  const QFontMetricsF label(font(kLabelSize));
  const QFontMetricsF axisTitle(font(kAxisTitleSize));
  const QFontMetricsF title(font(kTitleSize));

  xTicks_ = fitTicks(frame_.x, frame_.plot.width(), true);
  yTicks_ = fitTicks(frame_.y, frame_.plot.height(), false);
  double yLabels = 0;
  for (const QString& text : yTicks_.labels) {
    yLabels = std::max(yLabels, label.horizontalAdvance(text));
  }
  // x labels are centred on their ticks: a long one may reach out past
  // either end of the plot.
  double xLeftReach = 0;
  double xRightReach = 0;
  for (std::size_t i = 0; i < xTicks_.values.size(); ++i) {
    const double centre =
        tickPixel(xTicks_.values[i], frame_.x.from, frame_.x.to, frame_.plot.width()) + 0.5;
    const double half = label.horizontalAdvance(xTicks_.labels[i]) / 2;
    xLeftReach = std::max(xLeftReach, half - centre);
    xRightReach = std::max(xRightReach, centre + half - frame_.plot.width());
  }
  const int left =
      std::max(kMargin + up(axisTitle.height()) + 8 + up(yLabels) + kTickGap + kTickLength + 1,
               kMargin + up(xLeftReach));
  const int top = kMargin + up(title.height()) + kMargin;
  plot_ = QRect(QPoint(left, top), frame_.plot);

  double legendText = 0;
  for (const LegendEntry& entry : frame_.possibleLegend) {
    legendText = std::max(legendText, label.horizontalAdvance(entry.label));
  }
  legendLeft_ = plot_.right() + 2 + std::max(kLegendGap, up(xRightReach) + kMargin);
  const int legendRight = legendLeft_ + kSwatch + 8 + up(legendText) + kMargin;
  const int legendBottom =
      plot_.top() + static_cast<int>(frame_.possibleLegend.size()) * kLegendRow + kMargin;

  const int width = std::max(
      {legendRight, kMargin + up(title.horizontalAdvance(frame_.title)) + kMargin, kMinimumWidth});
  // Caption lines are broken to the width: room for each as wide as the
  // widest the wording gives.
  const int rowsPerLine = up(kCaptionWidest / (width - 2 * kMargin));
  legendBottom_ = legendBottom;
  const int captionTop = std::max(plot_.bottom() + 2 + kTickLength + kTickGap + up(label.height()) +
                                      6 + up(axisTitle.height()) + kMargin,
                                  legendBottom);
  const int bottom =
      captionTop + frame_.captionLines * rowsPerLine * up(label.lineSpacing()) + kMargin;
  size_ = QSize(width, bottom);
}

QStringList FigureLayout::wrapped(const QStringList& caption) const {
  const QFontMetricsF label(font(kLabelSize));
  const double room = size_.width() - 2 * kMargin;
  QStringList rows;
  for (const QString& line : caption) {
    QString row;
    // Only at plain spaces: the thin spaces inside numbers hold.
    for (const QString& word : line.split(u' ')) {
      const QString longer = row.isEmpty() ? word : row + u' ' + word;
      if (!row.isEmpty() && label.horizontalAdvance(longer) > room) {
        rows << row;
        row = word;
      } else {
        row = longer;
      }
    }
    rows << row;
  }
  return rows;
}

FigureLayout::Scene FigureLayout::scene(const FigureContent& content) const {
  Scene s;
  const QFontMetricsF label(font(kLabelSize));
  const QFontMetricsF axisTitle(font(kAxisTitleSize));
  const QFontMetricsF title(font(kTitleSize));
  const int l = plot_.left();
  const int t = plot_.top();
  const int w = plot_.width();
  const int h = plot_.height();

  // A frame one pixel outside the plot.
  s.areas.push_back({QRect(l - 1, t - 1, w + 2, 1), clBlack});
  s.areas.push_back({QRect(l - 1, t + h, w + 2, 1), clBlack});
  s.areas.push_back({QRect(l - 1, t, 1, h), clBlack});
  s.areas.push_back({QRect(l + w, t, 1, h), clBlack});

  // Ticks at the pixel where the plot maps each value: the range spans the
  // plot's width (height) exactly, from its left (top) edge.
  const double xLabelBaseline = t + h + 1 + kTickLength + kTickGap + label.ascent();
  for (std::size_t i = 0; i < xTicks_.values.size(); ++i) {
    const int column = tickPixel(xTicks_.values[i], frame_.x.from, frame_.x.to, w);
    s.areas.push_back({QRect(l + column, t + h + 1, 1, kTickLength), clBlack});
    const QString& text = xTicks_.labels[i];
    s.texts.push_back(
        {text, QPointF(l + column + 0.5 - label.horizontalAdvance(text) / 2, xLabelBaseline),
         kLabelSize, false});
  }
  for (std::size_t i = 0; i < yTicks_.values.size(); ++i) {
    // Rows count down from the top: the range reversed.
    const int row = tickPixel(yTicks_.values[i], frame_.y.to, frame_.y.from, h);
    s.areas.push_back({QRect(l - 1 - kTickLength, t + row, kTickLength, 1), clBlack});
    const QString& text = yTicks_.labels[i];
    s.texts.push_back({text,
                       QPointF(l - 1 - kTickLength - kTickGap - label.horizontalAdvance(text),
                               t + row + 0.5 + label.capHeight() / 2),
                       kLabelSize, false});
  }

  // Axis titles: below the x labels, and up the left margin.
  const double xTitleBaseline = xLabelBaseline + label.descent() + 6 + axisTitle.ascent();
  s.texts.push_back(
      {frame_.x.title,
       QPointF(l + w / 2.0 - axisTitle.horizontalAdvance(frame_.x.title) / 2, xTitleBaseline),
       kAxisTitleSize, false});
  s.texts.push_back({frame_.y.title,
                     QPointF(kMargin + axisTitle.ascent(),
                             t + h / 2.0 + axisTitle.horizontalAdvance(frame_.y.title) / 2),
                     kAxisTitleSize, true});

  s.texts.push_back({frame_.title, QPointF(kMargin, kMargin + title.ascent()), kTitleSize, false});

  // Legend: a black frame around a square painted like the class's
  // rectangles (outline, then fill), so that white shows on white.
  int rowTop = t;
  for (const LegendEntry& entry : content.legend) {
    s.areas.push_back({QRect(legendLeft_, rowTop, kSwatch, kSwatch), clBlack});
    s.areas.push_back(
        {QRect(legendLeft_ + 1, rowTop + 1, kSwatch - 2, kSwatch - 2), entry.outline});
    s.areas.push_back({QRect(legendLeft_ + 2, rowTop + 2, kSwatch - 4, kSwatch - 4), entry.fill});
    s.texts.push_back(
        {entry.label,
         QPointF(legendLeft_ + kSwatch + 8, rowTop + kSwatch / 2.0 + label.capHeight() / 2),
         kLabelSize, false});
    rowTop += kLegendRow;
  }

  // Below the legend too, which a low plot leaves hanging past its axis.
  double baseline = std::max(xTitleBaseline + axisTitle.descent() + kMargin, 1.0 * legendBottom_) +
                    label.ascent();
  for (const QString& line : wrapped(content.caption)) {
    s.texts.push_back({line, QPointF(kMargin, baseline), kLabelSize, false});
    baseline += label.lineSpacing();
  }
  return s;
}

void FigureLayout::paint(QPainter& painter, const FigureContent& content,
                         bool antialiasedText) const {
  const Scene s = scene(content);
  for (const Area& area : s.areas) {
    painter.fillRect(area.rect, QColor::fromRgb(toQRgb(area.color)));
  }
  painter.setPen(QColor::fromRgb(toQRgb(clBlack)));
  if (!antialiasedText) {
    painter.setRenderHint(QPainter::TextAntialiasing, false);
  }
  for (const Text& text : s.texts) {
    painter.setFont(font(text.pixelSize, antialiasedText));
    painter.save();
    painter.translate(text.baseline);
    if (text.vertical) {
      painter.rotate(-90);
    }
    painter.drawText(QPointF(0, 0), text.text);
    painter.restore();
  }
}

std::string FigureLayout::svgElements(const FigureContent& content) const {
  const Scene s = scene(content);
  std::string out;
  for (const Area& area : s.areas) {
    out += "<rect x=\"" + std::to_string(area.rect.x()) + "\" y=\"" +
           std::to_string(area.rect.y()) + "\" width=\"" + std::to_string(area.rect.width()) +
           "\" height=\"" + std::to_string(area.rect.height()) + "\" fill=\"" +
           svgColor(area.color) + "\" shape-rendering=\"crispEdges\"/>\n";
  }
  for (const Text& text : s.texts) {
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font(text.pixelSize), text.text);
    QTransform place;
    place.translate(text.baseline.x(), text.baseline.y());
    if (text.vertical) {
      place.rotate(-90);
    }
    out += "<path aria-label=\"" + xmlEscaped(text.text.toStdString()) + "\" d=\"" +
           svgPathData(place.map(glyphs)) + "\"/>\n";
  }
  return out;
}
