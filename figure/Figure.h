#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/Colors.h"
#include "platform/Result.h"

// An axis of the plot: its title and the world range that the plot's width
// (or height) spans.
struct FigureAxis {
  QString title;
  double from;
  double to;
};

// One class of the picture: its rectangles' brush and pen.
struct LegendEntry {
  QString label;
  TColor fill;
  TColor outline;
};

// Everything a figure's size depends on, known before the run.
struct FigureFrame {
  QSize plot;  // the plain picture
  FigureAxis x;
  FigureAxis y;
  QString title;
  // Every class the view can show: the legend's room.
  std::vector<LegendEntry> possibleLegend;
  int captionLines = 0;
};

// What the run tells: the classes it drew, the summary.
struct FigureContent {
  std::vector<LegendEntry> legend;
  QStringList caption;
};

// The font of every figure, DejaVu Sans, loaded from the file that Debian's
// fonts-dejavu-core installs, so that a figure looks the same whatever fonts
// a machine has. Needs a QGuiApplication. The family name, or why not.
[[nodiscard]] Result<QString> loadFigureFont();

// Where everything of a figure goes: the plot at plot(), axes with ticks at
// round steps and their labels outside it, a title above, the legend to the
// right, the caption below. Decorations never touch the plot area, so the
// plot is the plain picture pixel for pixel.
class FigureLayout {
 public:
  FigureLayout(FigureFrame frame, const QString& fontFamily);

  [[nodiscard]] QSize size() const noexcept { return size_; }
  [[nodiscard]] QRect plot() const noexcept { return plot_; }

  // Everything but the plot, on a painter over size() already white: text as
  // text (a PDF keeps it searchable). Without antialiasing the text is black
  // pixels alone, so that a figure fits a small exact palette.
  void paint(QPainter& painter, const FigureContent& content, bool antialiasedText = true) const;
  // The same as SVG elements for a white document over size(); text as
  // glyph outlines, labelled with the text, so no viewer substitutes a font.
  [[nodiscard]] std::string svgElements(const FigureContent& content) const;

  // The tick values of an axis: multiples of a 1, 2 or 5 step, about target
  // of them. None where such multiples are not distinct doubles (a range
  // narrow for its distance from 0, or a step below the normal doubles).
  [[nodiscard]] static std::vector<double> ticks(double from, double to, int target);
  // A tick value with as many decimals as its step needs, in scientific
  // notation where that would be more than kMaxDecimals or the step is
  // kMinScientificStep or more (no 37-digit labels); minus sign U+2212.
  [[nodiscard]] static QString tickLabel(double value, double step);

  // An axis's ticks with their labels.
  struct AxisTicks {
    std::vector<double> values;
    std::vector<QString> labels;
  };
  // ticks() labelled by tickLabel(); nothing when two labels would read the
  // same.
  [[nodiscard]] static AxisTicks labelledTicks(double from, double to, int target);
  // The two ends of the range, each labelled by the shortest decimal that
  // reads back as it: distinct for every range, however narrow.
  [[nodiscard]] static AxisTicks endTicks(double from, double to);
  static constexpr int kMaxDecimals = 10;
  static constexpr double kMinScientificStep = 1e15;

  // The ticks the layout chose for each axis: as many round ones as have
  // labels apart from each other along the axis, down to one; the range's
  // ends where no round ticks can be told apart.
  [[nodiscard]] const AxisTicks& xTicks() const noexcept { return xTicks_; }
  [[nodiscard]] const AxisTicks& yTicks() const noexcept { return yTicks_; }

 private:
  struct Area {
    QRect rect;
    TColor color;
  };
  struct Text {
    QString text;
    QPointF baseline;
    int pixelSize;
    bool vertical;  // read bottom to top
  };
  struct Scene {
    std::vector<Area> areas;
    std::vector<Text> texts;
  };

  [[nodiscard]] QFont font(int pixelSize, bool antialiased = true) const;
  [[nodiscard]] Scene scene(const FigureContent& content) const;
  // The best ticks of an axis spanning length pixels: along it (x) or up it.
  [[nodiscard]] AxisTicks fitTicks(const FigureAxis& axis, int length, bool along) const;
  // Caption lines broken at spaces to the figure's width.
  [[nodiscard]] QStringList wrapped(const QStringList& caption) const;

  FigureFrame frame_;
  QString family_;
  QSize size_;
  QRect plot_;
  int legendLeft_ = 0;
  int legendBottom_ = 0;  // with the margin below it
  AxisTicks xTicks_;
  AxisTicks yTicks_;
};
