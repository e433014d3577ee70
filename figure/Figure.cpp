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

QString loadFigureFont(QString* error) {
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
    *error = QStringLiteral(
                 "the figure font '%1' is not installed (Debian package "
                 "fonts-dejavu-core)")
                 .arg(file);
    return {};
  }
  const int id = QFontDatabase::addApplicationFont(file);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    *error = QStringLiteral("cannot load the figure font '%1'").arg(file);
    return {};
  }
  if (application != nullptr) {
    application->setProperty(kLoaded, families.first());
  }
  return families.first();
}

std::vector<double> FigureLayout::ticks(double from, double to, int target) {
  const double lo = std::min(from, to);
  const double hi = std::max(from, to);
  std::vector<double> values;
  if (!(hi > lo) || target < 1) {
    return values;
  }
  const double raw = (hi - lo) / target;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double step = (norm < 1.5 ? 1 : norm < 3.5 ? 2 : norm < 7.5 ? 5 : 10) * magnitude;
  // Multiples of the step, each computed afresh: no drift from adding.
  const auto first = static_cast<long long>(std::ceil(lo / step - 1e-9));
  const auto last = static_cast<long long>(std::floor(hi / step + 1e-9));
  for (long long k = first; k <= last; ++k) {
    values.push_back(static_cast<double>(k) * step);
  }
  return values;
}

QString FigureLayout::tickLabel(double value, double step) {
  const int decimals = std::max(0, up(-std::log10(step) - 1e-9));
  // A multiple of the step that should be 0 prints as 0, not -0.
  QString text = QString::number(std::abs(value) < step / 2 ? 0.0 : value, 'f', decimals);
  if (text.startsWith(u'-')) {
    text[0] = QChar(0x2212);
  }
  return text;
}

QFont FigureLayout::font(int pixelSize) const {
  QFont f(family_);
  f.setPixelSize(pixelSize);
  // The same outlines and advances on every machine.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::NoFontMerging);
  f.setKerning(false);
  return f;
}

namespace {

double tickStep(const std::vector<double>& values) {
  return values.size() >= 2 ? values[1] - values[0] : 1;
}

}  // namespace

FigureLayout::FigureLayout(FigureFrame frame, const QString& fontFamily)
    : frame_(std::move(frame)), family_(fontFamily) {
  const QFontMetricsF label(font(kLabelSize));
  const QFontMetricsF axisTitle(font(kAxisTitleSize));
  const QFontMetricsF title(font(kTitleSize));

  const std::vector<double> yTicks = ticks(frame_.y.from, frame_.y.to, kTickTarget);
  double yLabels = 0;
  for (const double v : yTicks) {
    yLabels = std::max(yLabels, label.horizontalAdvance(tickLabel(v, tickStep(yTicks))));
  }
  const int left = kMargin + up(axisTitle.height()) + 8 + up(yLabels) + kTickGap + kTickLength + 1;
  const int top = kMargin + up(title.height()) + kMargin;
  plot_ = QRect(QPoint(left, top), frame_.plot);

  double legendText = 0;
  for (const LegendEntry& entry : frame_.possibleLegend) {
    legendText = std::max(legendText, label.horizontalAdvance(entry.label));
  }
  legendLeft_ = plot_.right() + 2 + kLegendGap;
  const int legendRight = legendLeft_ + kSwatch + 8 + up(legendText) + kMargin;
  const int legendBottom =
      plot_.top() + static_cast<int>(frame_.possibleLegend.size()) * kLegendRow + kMargin;

  const int captionTop = plot_.bottom() + 2 + kTickLength + kTickGap + up(label.height()) + 6 +
                         up(axisTitle.height()) + kMargin;
  const int bottom = captionTop + frame_.captionLines * up(label.lineSpacing()) + kMargin;
  const int width = std::max(
      {legendRight, kMargin + up(title.horizontalAdvance(frame_.title)) + kMargin, kMinimumWidth});
  size_ = QSize(width, std::max(bottom, legendBottom));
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
  const std::vector<double> xTicks = ticks(frame_.x.from, frame_.x.to, kTickTarget);
  const double xLabelBaseline = t + h + 1 + kTickLength + kTickGap + label.ascent();
  for (const double v : xTicks) {
    const double at = w * (v - frame_.x.from) / (frame_.x.to - frame_.x.from);
    const int column = std::clamp(static_cast<int>(std::floor(at)), 0, w - 1);
    s.areas.push_back({QRect(l + column, t + h + 1, 1, kTickLength), clBlack});
    const QString text = tickLabel(v, tickStep(xTicks));
    s.texts.push_back(
        {text, QPointF(l + column + 0.5 - label.horizontalAdvance(text) / 2, xLabelBaseline),
         kLabelSize, false});
  }
  const std::vector<double> yTicks = ticks(frame_.y.from, frame_.y.to, kTickTarget);
  for (const double v : yTicks) {
    const double at = h * (frame_.y.to - v) / (frame_.y.to - frame_.y.from);
    const int row = std::clamp(static_cast<int>(std::floor(at)), 0, h - 1);
    s.areas.push_back({QRect(l - 1 - kTickLength, t + row, kTickLength, 1), clBlack});
    const QString text = tickLabel(v, tickStep(yTicks));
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

  double baseline = xTitleBaseline + axisTitle.descent() + kMargin + label.ascent();
  for (const QString& line : content.caption) {
    s.texts.push_back({line, QPointF(kMargin, baseline), kLabelSize, false});
    baseline += label.lineSpacing();
  }
  return s;
}

void FigureLayout::paint(QPainter& painter, const FigureContent& content) const {
  const Scene s = scene(content);
  for (const Area& area : s.areas) {
    painter.fillRect(area.rect, QColor::fromRgb(toQRgb(area.color)));
  }
  painter.setPen(QColor::fromRgb(toQRgb(clBlack)));
  for (const Text& text : s.texts) {
    painter.setFont(font(text.pixelSize));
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
