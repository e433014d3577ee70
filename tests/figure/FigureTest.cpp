// The annotated figure and the renderer's picture formats: the figure's
// plot is the plain picture, its axes, legend and text are where a reader
// looks for them, and every format holds the same pixels.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "certify/Marks.h"
#include "estimator/Scenarios.h"
#include "figure/Figure.h"
#include "figure/Picture.h"
#include "model/Problem.h"
#include "platform/Surface.h"
#include "platform/TraceCanvas.h"
#include "render/Render.h"
#include "support/Pictures.h"

namespace {

// The data view's first legend line, whatever the problem.
constexpr const char* kMeasurementsLabel =
    "measurements, each a bar from its lower to its upper bound";

using pictures::compare;

// The size of the plot alone, in pixels; a figure adds its axes, title, legend and caption around
// it and is larger.
constexpr QSize kWindow(680, 441);

// The figures' font family; a failure to load it fails the test.
QString figureFont() {
  const Result<QString> family = loadFigureFont();
  if (!family.ok()) {
    // Records the failure and hands back an empty name, because a function with a return value
    // cannot use ASSERT. Tests that cannot go on without a font check isEmpty() themselves.
    ADD_FAILURE() << family.error().message;
    return {};
  }
  return family.value();
}

// The window's request of view with q outliers on a client area of size.
RunRequest sized(View view, int q, QSize size) {
  RunRequest request = requestFor(view, q);
  request.size = {size.width(), size.height()};
  return request;
}

// The plain run without a record, used as the reference for traces. The size goes to the surface;
// the request is not told of it.
void runOn(TCanvas& canvas, View view, int q, QSize size) {
  OffscreenSurface surface(canvas, size.width(), size.height());
  runView(surface, requestFor(view, q));
}

// As the renderer and the window draw it: the caption from the run's record.
QByteArray pictureBytes(View view, int q, QSize size, PictureFormat format, bool figure) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  RunRecord record;
  // facts points at record, which is still empty when viewPicture builds the picture's
  // description. The run inside the drawing callback fills it, so record must outlive
  // writePicture, and what depends on the results can be read only after the callback has run.
  FigureRun facts;
  facts.record = &record;
  const Status written = writePicture(
      buffer, viewPicture(sized(view, q, size), format, figure, facts), [&](TCanvas& canvas) {
        OffscreenSurface surface(canvas, size.width(), size.height());
        runView(surface, requestFor(view, q), RunOutputs(&record));
      });
  // On a failed write the test is marked as failed and whatever bytes were written are still
  // returned.
  EXPECT_EQ(written.ok() ? "" : written.error().message, "");
  return bytes;
}

// Finds the plot's place inside the figure without running anything: the record stays empty, so
// this works only as long as the layout depends on the request and not on the results. The facts
// are passed as in pictureBytes, so that both lay out the same frame.
QRect plotOf(View view, int q, QSize size) {
  const QString family = figureFont();
  EXPECT_FALSE(family.isEmpty());
  RunRecord record;
  FigureRun facts;
  facts.record = &record;
  return FigureLayout(viewFigure(sized(view, q, size), facts).frame, family).plot();
}

// ---- Ticks -----------------------------------------------------------------

struct TickCase {
  const char* name;
  double from;
  double to;
  std::vector<QString> labels;
};

void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class Ticks : public testing::TestWithParam<TickCase> {};

TEST_P(Ticks, AtRoundStepsWithinTheRange) {
  const TickCase& c = GetParam();
  // The 8 is a goal and not a limit: from 0 to 25000 the step is 2000, which gives 13 ticks.
  const std::vector<double> values = FigureLayout::ticks(c.from, c.to, 8);
  std::vector<QString> labels;
  for (const double v : values) {
    // The small slack allows for rounding where a multiple of the step falls on an end of the
    // range.
    EXPECT_GE(v, c.from - 1e-12);
    EXPECT_LE(v, c.to + 1e-12);
    // The spacing of the first two ticks tells tickLabel how many decimals to print. With a single
    // tick there is no spacing to take, so 1 is passed instead and values[1] is not touched.
    labels.push_back(FigureLayout::tickLabel(v, values.size() > 1 ? values[1] - values[0] : 1));
  }
  EXPECT_EQ(labels, c.labels);
}

// The typographic minus sign U+2212, not the ASCII hyphen; labels use it in exponents too, while
// the plus of an exponent stays ASCII. It must be defined above the table, whose initialisation
// reads it.
const QString kMinus(QChar(0x2212));

// Ticks are multiples of the step and need not include the ends of the range: from 0.01 to 3 with
// a step of 0.5 the first is 0.5. Decimals follow the step, so 3 is printed as 3.0 there, and a
// step of 1e-8 near a million needs eight. A zero reached through rounding must not show a minus
// sign or stray digits.
const TickCase kTickCases[] = {
    {"P1", -2, 8, {kMinus + "2", kMinus + "1", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
    {"P2", 0.01, 3, {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0"}},
    {"Time", -1, 8, {kMinus + "1", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
    {"Value", -2, 4, {kMinus + "2", kMinus + "1", "0", "1", "2", "3", "4"}},
    {"ZeroFromRounding",
     -0.3,
     0.3,
     {kMinus + "0.3", kMinus + "0.2", kMinus + "0.1", "0.0", "0.1", "0.2", "0.3"}},
    {"Large",
     0,
     25000,
     {"0", "2000", "4000", "6000", "8000", "10000", "12000", "14000", "16000", "18000", "20000",
      "22000", "24000"}},
    // More decimals where the range is far from 0 for its width.
    {"FarFromZero",
     999999.9999999,
     1000000,
     {"999999.99999990", "999999.99999991", "999999.99999992", "999999.99999993", "999999.99999994",
      "999999.99999995", "999999.99999996", "999999.99999997", "999999.99999998", "999999.99999999",
      "1000000.00000000"}},
    {"ScientificBeyondTenDecimals",
     1e-12,
     1.5e-12,
     {"1.00e" + kMinus + "12", "1.05e" + kMinus + "12", "1.10e" + kMinus + "12",
      "1.15e" + kMinus + "12", "1.20e" + kMinus + "12", "1.25e" + kMinus + "12",
      "1.30e" + kMinus + "12", "1.35e" + kMinus + "12", "1.40e" + kMinus + "12",
      "1.45e" + kMinus + "12", "1.50e" + kMinus + "12"}},
    // The widest measurements the data view frames: no 37-digit labels.
    {"ScientificForHugeSteps",
     -1.2e36,
     1.2e36,
     {kMinus + "1.2e+36", kMinus + "1.0e+36", kMinus + "8e+35", kMinus + "6e+35", kMinus + "4e+35",
      kMinus + "2e+35", "0", "2e+35", "4e+35", "6e+35", "8e+35", "1.0e+36", "1.2e+36"}},
    // Multiples of a step that neighbouring doubles cannot tell apart (they
    // gave 1000000 twice), and steps below the normal doubles: no round
    // ticks, and no infinity cast to an integer on the way.
    {"StepsBeyondTheDoubles", 999999.999999999, 1000000, {}},
    {"OneUlpWide", 999999.9999999999, 1000000, {}},
    {"TinyWidth", 1e-300, 1.0000000000000002e-300, {}},
    {"Subnormal", 5e-324, 1e-323, {}},
};

INSTANTIATE_TEST_SUITE_P(Axes, Ticks, testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Legend: exactly the classes drawn --------------------------------------

// The colours a run drew, seen on its canvas: the yardstick of the legend,
// which is built from the record instead. The first Rectangle is the view's
// own whitening (the prior painted white, or the area cleared).
class ColourCensus final : public TCanvas {
 public:
  // Position and size are ignored: for the legend it matters which pairs of colours occur, not
  // where or how often. The first call is skipped by its order and not by its colour, so a later
  // rectangle in the same colours still counts.
  void Rectangle(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override {
    if (!first_) {
      rectangles.insert({Brush.color(), Pen.color()});
    }
    first_ = false;
  }
  void Ellipse(int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) override {
    // A row of dots in one pen reaches the set once; the set is consulted again only when the
    // colour changes.
    if (Pen.color() != lastPen_) {
      lastPen_ = Pen.color();
      ellipsePens.insert(lastPen_);
    }
  }
  // Lines are left out of the census, which is compared with the legend's boxes and curves only.
  void MoveTo(int /*x*/, int /*y*/) override {}
  void LineTo(int /*x*/, int /*y*/) override {}

  std::set<std::pair<TColor, TColor>> rectangles;  // brush, pen
  std::set<TColor> ellipsePens;

 private:
  bool first_ = true;
  // Differs from the pens expected here, so the first ellipse is recorded. A pen of colour -1
  // drawn first would be missed.
  TColor lastPen_ = -1;
};

// One run and the legend it must produce: labels lists the entries from top to bottom, and certify
// asks for the unconfirmed boxes to be marked on the picture as well.
struct LegendCase {
  const char* name;
  View view;
  int q;
  Rule rule;
  bool certify;
  BoxBounds prior;
  double resolution;
  std::vector<const char*> labels;
  // Left out in a row, it means a whole run. It must stay the last field for the rows to be able
  // to omit it.
  std::optional<std::uint64_t> stopAfter = std::nullopt;
};

void PrintTo(const LegendCase& c, std::ostream* os) {
  *os << c.name;
}

// A prior that rounding to nearest finds feasible as a whole, although the
// prediction at t = 4 exceeds 0.2 at one of its corners.
constexpr BoxBounds kCraftedPrior{3.9999, 4.0001, 3.978990927900684, 3.979090927900684};

class Legend : public testing::TestWithParam<LegendCase> {};

// One run supplies both sides of the comparison: the canvas collects the colours as they are
// drawn, while the record, which knows nothing of the canvas, yields the legend.
TEST_P(Legend, ShowsExactlyTheClassesTheRunDrew) {
  const LegendCase& c = GetParam();
  ColourCensus census;
  OffscreenSurface surface(census, kWindow.width(), kWindow.height());
  RunRequest request = requestFor(c.view, c.q, c.prior);
  request.rule = c.rule;
  request.resolution = c.resolution;
  request.stopAfter = c.stopAfter;
  RunRecord record;
  runView(surface, request, RunOutputs(&record));
  std::optional<Certification> certification;
  // The marks are drawn on the same surface and before the comparison, so that their colours enter
  // the census too. Without this step the legend would list a mark that the census had not seen.
  if (c.certify) {
    certification = certify(record);
    (void)drawUnconfirmed(c.view, surface, boxOf(c.prior), record, *certification);
  }

  const std::vector<LegendEntry> legend =
      viewLegend(c.view, record, certification ? &*certification : nullptr);
  std::vector<std::string> labels;
  std::set<std::pair<TColor, TColor>> rectangles;
  std::set<TColor> pens;
  for (const LegendEntry& entry : legend) {
    labels.push_back(entry.label.toStdString());
    // The data view's measurements are rectangles, its curves dots.
    if (c.view == View::Data && entry.fill != clBlack) {
      // A curve is known to the census by its pen alone, so the fill of its legend entry is not
      // compared.
      pens.insert(entry.outline);
    } else {
      rectangles.insert({entry.fill, entry.outline});
    }
  }
  // Labels are compared in order, the colours below as sets. Two entries sharing their colours
  // would merge in a set, but the list of labels would still show both.
  EXPECT_EQ(labels, std::vector<std::string>(c.labels.begin(), c.labels.end()));
  EXPECT_EQ(rectangles, census.rectangles) << "the legend's boxes are the colours drawn";
  EXPECT_EQ(pens, census.ellipsePens) << "the legend's curves are the colours drawn";
}

// With q = 6 of the built-in problem's six measurements the rule decides alone: AtMost accepts any
// number of outliers up to six, so the whole prior is feasible, while Exactly demands that none of
// them fits, and the prior is infeasible. The certified case with two outliers expects no extra
// entry, since a mark is listed only where a verdict is unconfirmed.
const LegendCase kLegendCases[] = {
    {"ParametersNoOutlier",
     View::Parameters,
     0,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {"prior infeasible as a whole"}},
    {"ParametersTwoOutliers",
     View::Parameters,
     2,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {"feasible", "infeasible", "boundary (undecided at the resolution)"}},
    {"ParametersAllOutliers",
     View::Parameters,
     6,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {"prior infeasible as a whole"}},
    {"ParametersAtMostAll",
     View::Parameters,
     6,
     Rule::AtMost,
     false,
     kPrior,
     kResolution,
     {"prior feasible as a whole"}},
    {"ParametersCertifiedTwoOutliers",
     View::Parameters,
     2,
     Rule::Exactly,
     true,
     kPrior,
     kResolution,
     {"feasible", "infeasible", "boundary (undecided at the resolution)"}},
    {"ParametersUnconfirmed",
     View::Parameters,
     4,
     Rule::Exactly,
     true,
     kCraftedPrior,
     0.0001,
     {"prior feasible as a whole", "verdict not confirmed: undecided"}},
    {"DataNoOutlier",
     View::Data,
     0,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {kMeasurementsLabel}},
    {"DataTwoOutliers",
     View::Data,
     2,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {kMeasurementsLabel, "model curves of the feasible boxes"}},
    {"DataAtMostAll",
     View::Data,
     6,
     Rule::AtMost,
     false,
     kPrior,
     kResolution,
     {kMeasurementsLabel, "model curves of the feasible boxes"}},
    {"DataUnconfirmed",
     View::Data,
     4,
     Rule::Exactly,
     true,
     kCraftedPrior,
     0.0001,
     {kMeasurementsLabel, "model curves of the feasible boxes",
      "model curves of unconfirmed feasible boxes"}},
    // Stopped runs: at q = 4 the first 100 tests accept 45 boxes, none of
    // them painted yet (their siblings unfinished), but their curves drawn.
    {"DataStopped",
     View::Data,
     4,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {kMeasurementsLabel, "model curves of the feasible boxes"},
     100},
    {"ParametersStopped",
     View::Parameters,
     2,
     Rule::Exactly,
     false,
     kPrior,
     kResolution,
     {"infeasible", "boundary (undecided at the resolution)"},
     120},
};

INSTANTIATE_TEST_SUITE_P(Runs, Legend, testing::ValuesIn(kLegendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A problem of one's own ---------------------------------------------------

// Two measurements at t = 0 and 15 reaching from 0 to 15: a frame 18 units
// wide both ways, whose bars are widened by 18 * 0.02 / 9.
std::shared_ptr<const Problem> wideProblem(std::string name) {
  std::vector<Measurement> rows(2);
  // The arguments are the time, the lower bound and the upper bound, as text: here t = 0 with y
  // from 0 to 1.
  EXPECT_TRUE(makeMeasurement("0", "0", "1", rows[0]));
  EXPECT_TRUE(makeMeasurement("15", "14", "15", rows[1]));
  Result<Problem> made = makeProblem(parseModel("p1 + p2*t").value(), rows, {0, 1, 0, 1});
  EXPECT_TRUE(made.ok());
  // The problem is taken out of the result because its name is still to be set; afterwards it is
  // shared as const.
  Problem problem = std::move(made).value();
  problem.name = std::move(name);
  return std::make_shared<const Problem>(std::move(problem));
}

RunRequest problemRequest(View view, std::shared_ptr<const Problem> problem) {
  RunRequest request = requestFor(view, 1, {0, 1, 0, 1});
  // The 0.1 and the q = 1 above appear word for word in the titles expected below, so a change
  // here must be made there too.
  request.resolution = 0.1;
  request.problem = std::move(problem);
  return request;
}

// The measurements' label says what a reader sees, a bar for each, for
// a problem of one's own as for the built-in one: no width in world units.
TEST(ProblemFigure, MeasurementsLabelSaysWhatIsDrawn) {
  const RunRequest request = problemRequest(View::Data, wideProblem(""));
  RunRecord record;
  ColourCensus canvas;
  OffscreenSurface surface(canvas, kWindow.width(), kWindow.height());
  runView(surface, request, RunOutputs(&record));
  const std::vector<LegendEntry> legend = viewLegend(View::Data, record, nullptr);
  // Stops the test before front() is called on an empty list, which would be undefined.
  ASSERT_FALSE(legend.empty());
  EXPECT_EQ(legend.front().label.toStdString(), kMeasurementsLabel);
  // possibleLegend is derived from the request before any run, whereas the legend above comes from
  // a finished record. Both must word the entry alike.
  const FigureRequest figure = viewFigure(request);
  ASSERT_FALSE(figure.frame.possibleLegend.empty());
  EXPECT_EQ(figure.frame.possibleLegend.front().label.toStdString(), kMeasurementsLabel);
}

// A named problem's title starts with its name, cut like the model to 60
// characters, between words where it can; an unnamed one's with the model;
// the PDF's title has the name too.
TEST(ProblemFigure, TitleNamesTheProblem) {
  const std::string tail =
      "y = p1 + p2*t \u00B7 \u201CParameters\u201D, q = 1 \u00B7 rule: exactly q outliers "
      "\u00B7 resolution 0.1";
  // Seventy letters without a space leave no word boundary to cut at: 59 of them and the ellipsis
  // make up the 60 characters.
  const std::string longName(70, 'n');
  const struct {
    std::string name;
    std::string title;
    std::string pdfTitle;
  } cases[] = {
      {"", tail, "sivia: Parameters, q = 1"},
      {"A line", "A line \u00B7 " + tail, "sivia: Parameters, q = 1, A line"},
      {longName, std::string(59, 'n') + "\u2026 \u00B7 " + tail,
       "sivia: Parameters, q = 1, " + longName},
      // Between words, not inside one.
      {"A straight line through twelve points, two of them gross outliers",
       "A straight line through twelve points, two of them gross\u2026 \u00B7 " + tail,
       "sivia: Parameters, q = 1, A straight line through twelve points, two of them gross "
       "outliers"},
  };
  // The last name has 65 characters. Sixty with the ellipsis would end inside the word "outliers",
  // so the cut moves back to the end of "gross". The PDF's title is not shortened and keeps the
  // name in full.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunRequest request = problemRequest(View::Parameters, wideProblem(c.name));
    EXPECT_EQ(viewFigure(request).frame.title.toStdString(), c.title);
    EXPECT_EQ(viewPicture(request, PictureFormat::Pdf, true).title.toStdString(), c.pdfTitle);
  }
}

// ---- Text in the SVG ----------------------------------------------------------

// Every text of the figure, whatever its characters, reads back from the
// SVG's labels as it was written, each special character as its entity.
TEST(FigureSvg, TextWithXmlCharactersIsEscaped) {
  const QString family = figureFont();
  ASSERT_FALSE(family.isEmpty());
  // The texts together hold the characters <, >, & and the double quote, which would end a tag or
  // an attribute early if written as they are.
  const QString title = QStringLiteral("q < 3 & p2 > 0.1 \"at most\"");
  const QString label = QStringLiteral("<feasible> & \"kept\"");
  const QString caption = QStringLiteral("a&b<c>d\"e");
  FigureFrame frame;
  frame.plot = QSize(200, 120);
  frame.x = {QStringLiteral("p1 & t"), -2, 8};
  frame.y = {QStringLiteral("p2 \"y\""), 0.01, 3};
  frame.title = title;
  // The frame lists entries to reserve room for; the content below holds those actually drawn.
  // Here they are the same single entry.
  frame.possibleLegend = {{label, clGray, clBlack}};
  // Reserves one row, matching the one line put into content.caption below.
  frame.captionLines = 1;
  const FigureLayout layout(frame, family);
  FigureContent content;
  content.legend = frame.possibleLegend;
  content.caption = {caption};
  const std::string elements = layout.svgElements(content);

  // Looks at the raw text first, because the parser further down would accept other spellings of
  // the same character, such as numeric references.
  for (const char* escaped : {"aria-label=\"q &lt; 3 &amp; p2 &gt; 0.1 &quot;at most&quot;\"",
                              "aria-label=\"&lt;feasible&gt; &amp; &quot;kept&quot;\"",
                              "aria-label=\"a&amp;b&lt;c&gt;d&quot;e\"",
                              "aria-label=\"p1 &amp; t\"", "aria-label=\"p2 &quot;y&quot;\""}) {
    EXPECT_NE(elements.find(escaped), std::string::npos) << escaped << " in\n" << elements;
  }
  // svgElements returns elements without a root, so they are wrapped in one here to make a
  // document that can be parsed.
  const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n" +
                         QByteArray::fromStdString(elements) + "</svg>\n";
  ASSERT_EQ(pictures::xmlProblem(svg), "");
  QStringList labels;
  QXmlStreamReader reader(svg);
  // A syntax error also ends this loop, since atEnd() turns true then; the check for well-formed
  // XML above reports it first.
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement &&
        reader.attributes().hasAttribute(QStringLiteral("aria-label"))) {
      labels << reader.attributes().value(QStringLiteral("aria-label")).toString();
    }
  }
  for (const QString& text : {title, label, caption}) {
    EXPECT_TRUE(labels.contains(text)) << text.toStdString();
  }
}

// ---- The figure in each format --------------------------------------------

struct FigureCase {
  // The name also becomes part of the test's name, so it is limited to letters and digits. The
  // axis titles at the end of the row are searched for in the SVG and the PDF.
  const char* name;
  View view;
  int q;
  QSize size;
  const char* xTitle;
  const char* yTitle;
};

void PrintTo(const FigureCase& c, std::ostream* os) {
  *os << c.name;
}

class Figure : public testing::TestWithParam<FigureCase> {};

TEST_P(Figure, PngPlotAreaIsThePlainPictureByteForByte) {
  const FigureCase& c = GetParam();
  const QImage plain =
      QImage::fromData(pictureBytes(c.view, c.q, c.size, PictureFormat::Png, false), "PNG");
  const QImage figure =
      QImage::fromData(pictureBytes(c.view, c.q, c.size, PictureFormat::Png, true), "PNG");
  ASSERT_FALSE(plain.isNull());
  ASSERT_FALSE(figure.isNull());
  const QRect plot = plotOf(c.view, c.q, c.size);
  ASSERT_EQ(plot.size(), c.size);
  // The plot is grown by a pixel on each side, so the figure must have room for the frame line as
  // well.
  ASSERT_TRUE(QRect(QPoint(0, 0), figure.size()).contains(plot.adjusted(-1, -1, 1, 1)));
  // Both images are brought to one format with four bytes to a pixel; otherwise equal colours
  // could be stored as different bytes. copy(plot) moves the plot's corner to (0, 0), so the rows
  // line up.
  const QImage a = plain.convertToFormat(QImage::Format_RGB32);
  const QImage b = figure.convertToFormat(QImage::Format_RGB32).copy(plot);
  for (int y = 0; y < a.height(); ++y) {
    ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(a.constScanLine(y)), a.width() * 4),
              QByteArray(reinterpret_cast<const char*>(b.constScanLine(y)), b.width() * 4))
        << "row " << y;
  }
  // The frame lies just outside the plot, black all round.
  for (int x = plot.left() - 1; x <= plot.right() + 1; ++x) {
    // bottom() is the last row inside the plot, so bottom() + 1 is the first outside it, just as
    // top() - 1 is above. The x range takes in the corners, and the value is opaque black.
    EXPECT_EQ(figure.pixel(x, plot.top() - 1), 0xFF000000u) << x;
    EXPECT_EQ(figure.pixel(x, plot.bottom() + 1), 0xFF000000u) << x;
  }
}

TEST_P(Figure, SvgIsXmlWithThePlainPlotAndTheTitles) {
  const FigureCase& c = GetParam();
  const QByteArray svg = pictureBytes(c.view, c.q, c.size, PictureFormat::Svg, true);
  ASSERT_EQ(pictures::xmlProblem(svg), "");
  const QImage plain =
      QImage::fromData(pictureBytes(c.view, c.q, c.size, PictureFormat::Png, false), "PNG");
  const QRect plot = plotOf(c.view, c.q, c.size);
  RunRecord record;
  FigureRun facts;
  facts.record = &record;
  // The SVG is rasterised at exactly the figure's size, one pixel per unit. At another scale
  // plot.x() and plot.y() would not point at the plot.
  const QSize total =
      FigureLayout(viewFigure(sized(c.view, c.q, c.size), facts).frame, figureFont()).size();
  const pictures::Agreement agreement =
      compare(plain, pictures::renderSvg(svg, total), plot.x(), plot.y());
  // Agreement must be complete: one differing pixel fails the test, and the message says where the
  // first one is.
  EXPECT_EQ(agreement.equal, agreement.total) << agreement.firstDifference;
  for (const char* title : {c.xTitle, c.yTitle}) {
    // Text is drawn as outlines in the SVG, so its wording is found only in the aria-label
    // attributes.
    EXPECT_TRUE(svg.contains(QByteArray("aria-label=\"") + title + '"')) << title;
  }
}

TEST_P(Figure, PdfIsOnePageOfTheFigureSizeWithTheAxisTitles) {
  if (!pictures::havePoppler()) {
    // Leaves the test here and reports it as skipped rather than passed.
    GTEST_SKIP() << "poppler-utils is not installed";
  }
  const FigureCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("figure.pdf");
  {
    // The inner block closes the file before the poppler tools read it; without it part of the
    // page could still sit in the buffer.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(pictureBytes(c.view, c.q, c.size, PictureFormat::Pdf, true));
  }
  RunRecord record;
  FigureRun facts;
  facts.record = &record;
  const QSize total =
      FigureLayout(viewFigure(sized(c.view, c.q, c.size), facts).frame, figureFont()).size();
  // If the tool fails, its replacement text matches none of the patterns and shows up in the
  // failure message.
  const QString info = pictures::popplerOutput("pdfinfo", {file}).value_or("pdfinfo failed");
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
  // One pixel of the layout is one point on the page, which lets the picture comparison below work
  // at 72 dots per inch.
  EXPECT_TRUE(info.contains(QRegularExpression(
      QStringLiteral("Page size:\\s+%1 x %2 pts").arg(total.width()).arg(total.height()))))
      << info.toStdString();
  const QString text =
      pictures::popplerOutput("pdftotext", {file, "-"}).value_or("pdftotext failed");
  // An axis title must stand on a line of its own. A plain search for "t" or "y" would succeed
  // inside almost any word.
  const QStringList lines = text.split(u'\n');
  for (const char* title : {c.xTitle, c.yTitle}) {
    EXPECT_TRUE(lines.contains(QString::fromLatin1(title))) << title << " in\n"
                                                            << text.toStdString();
  }
  EXPECT_TRUE(text.contains(c.view == View::Parameters ? "Parameters" : "Data"));
  EXPECT_TRUE(text.contains("Area of the feasible set")) << text.toStdString();

  // The page's plot area, rasterised at one pixel per point, is the plain
  // picture.
  ASSERT_TRUE(
      pictures::popplerOutput("pdftoppm", {"-r", "72", "-aa", "no", "-aaVector", "no", "-png",
                                           "-singlefile", file, dir.filePath("page")}));
  // With -singlefile pdftoppm adds no page number to the name, so the file is page.png.
  // Antialiasing is switched off above because blended edges could not equal the plain picture's
  // pixels.
  const QImage page(dir.filePath("page.png"));
  const QImage plain =
      QImage::fromData(pictureBytes(c.view, c.q, c.size, PictureFormat::Png, false), "PNG");
  const QRect plot = plotOf(c.view, c.q, c.size);
  const pictures::Agreement agreement = compare(plain, page, plot.x(), plot.y());
  EXPECT_EQ(agreement.equal, agreement.total) << agreement.firstDifference;
}

// The small case checks that the plot keeps its size and pixels when titles and legend need more
// room than the plot itself.
const FigureCase kFigureCases[] = {
    {"Parameters2", View::Parameters, 2, kWindow, "p1", "p2"},
    {"Data2", View::Data, 2, kWindow, "t", "y"},
    {"ParametersSmall", View::Parameters, 4, QSize(200, 120), "p1", "p2"},
};

INSTANTIATE_TEST_SUITE_P(Views, Figure, testing::ValuesIn(kFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The renderer ------------------------------------------------------------

struct RenderRun {
  // Differs from the 0 of a successful run until renderMain has returned its status.
  int status = -1;
  std::string err;
};

// Calls the renderer's main function inside the test process with temporary files as its output
// streams, and returns the status together with all that was written to the error stream. Standard
// output is dropped unread.
RenderRun render(const QStringList& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  RenderRun run;
  run.status = renderMain(QStringList{"sivia-render"} + args, out, err);
  // Needed between writing and reading the same stream; it also returns to the start, without
  // which nothing would be read.
  std::rewind(err);
  char line[512] = {};
  // fgets delivers at most 511 characters at a time. A longer line arrives in pieces, which the
  // appending joins again.
  while (std::fgets(line, sizeof line, err) != nullptr) {
    run.err += line;
  }
  std::fclose(out);
  std::fclose(err);
  return run;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so a picture that was not written shows up as a
  // mismatch.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FormatCase {
  const char* name;
  const char* file;
  PictureFormat format;
  bool figure;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class RenderFormat : public testing::TestWithParam<FormatCase> {};

// The extension picks the format, and the trace stays every call in order.
TEST_P(RenderFormat, WritesThePictureAndTheUnchangedTrace) {
  const FormatCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList args{
      "--view",  "data",     "--outliers",         "1",       "--size",
      "200x150", "--output", dir.filePath(c.file), "--trace", dir.filePath("run.trace")};
  if (c.figure) {
    args << "--figure";
  }
  const RenderRun run = render(args);
  ASSERT_EQ(run.status, 0) << run.err;
  // The expected picture is drawn through the library with the same view, q and size, without the
  // command line. The two can differ only in how the options were understood or the file was
  // written.
  QByteArray expected = pictureBytes(View::Data, 1, QSize(200, 150), c.format, c.figure);
  QByteArray actual = readAll(dir.filePath(c.file));
  // The two PDFs are made at different moments, so their creation dates may differ; they are
  // removed from both sides before the comparison.
  if (c.format == PictureFormat::Pdf) {
    expected = pictures::withoutCreationDate(expected);
    actual = pictures::withoutCreationDate(actual);
  }
  EXPECT_EQ(actual, expected);

  std::string trace;
  TraceCanvas tracer(trace);
  // The reference is a plain run even for the figure cases: axes, legend and caption must not
  // appear in the trace.
  runOn(tracer, View::Data, 1, QSize(200, 150));
  // The trace may still be partly held in the canvas, so it is flushed before the string is
  // compared.
  tracer.flush();
  EXPECT_EQ(readAll(dir.filePath("run.trace")).toStdString(), trace);
}

// P.SVG shows that the case of the extension does not matter. Each format occurs with and without
// --figure.
const FormatCase kFormatCases[] = {
    {"Png", "p.png", PictureFormat::Png, false},
    {"Svg", "p.svg", PictureFormat::Svg, false},
    {"Pdf", "p.pdf", PictureFormat::Pdf, false},
    {"SvgUpperCase", "P.SVG", PictureFormat::Svg, false},
    {"FigurePng", "f.png", PictureFormat::Png, true},
    {"FigureSvg", "f.svg", PictureFormat::Svg, true},
    {"FigurePdf", "f.pdf", PictureFormat::Pdf, true},
};

INSTANTIATE_TEST_SUITE_P(Files, RenderFormat, testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Text that can be read, at every size and prior -------------------------

// One text of an SVG figure: what it says and the box around its outline's
// points (control points included, so a little generous).
struct TextBox {
  QString text;
  QRectF box;
};

// Works on the SVG's text with patterns instead of a parser: each path that carries a label gives
// one box, and labels keep their XML entities.
std::vector<TextBox> textBoxes(const QByteArray& svg) {
  std::vector<TextBox> boxes;
  const QRegularExpression element(QStringLiteral("<path aria-label=\"([^\"]*)\" d=\"([^\"]*)\""));
  // Finds the numbers in the path data whatever the command letters between them. They are then
  // read in turn as x and y, which holds while the data consists of absolute coordinate pairs in
  // plain decimal notation.
  const QRegularExpression number(QStringLiteral("-?[0-9.]+"));
  for (auto m = element.globalMatch(QString::fromUtf8(svg)); m.hasNext();) {
    const QRegularExpressionMatch found = m.next();
    std::vector<double> xy;
    for (auto n = number.globalMatch(found.captured(2)); n.hasNext();) {
      xy.push_back(n.next().captured().toDouble());
    }
    if (xy.size() < 2) {
      continue;  // a space has no outline
    }
    double left = xy[0], right = xy[0], top = xy[1], bottom = xy[1];
    // Ends before an incomplete last pair, so xy[i + 1] stays within the vector.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
      left = std::min(left, xy[i]);
      right = std::max(right, xy[i]);
      top = std::min(top, xy[i + 1]);
      bottom = std::max(bottom, xy[i + 1]);
    }
    boxes.push_back({found.captured(1), QRectF(QPointF(left, top), QPointF(right, bottom))});
  }
  return boxes;
}

struct ReadableCase {
  // Written as on the command line, LO:HI for p1, a comma, then LO:HI for p2. The test passes it
  // to the renderer as it is and later takes it apart itself.
  const char* prior;
  QSize size;
  int q;
  const char* resolution;
};

class Readable : public testing::TestWithParam<ReadableCase> {};

// Every text inside the figure and clear of every other, and each axis's
// tick labels distinct: at the smallest sizes, and for priors far from 0,
// narrow to one double or subnormal, with the longest caption (--certify).
TEST_P(Readable, TextsInsideApartAndTicksDistinct) {
  const ReadableCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("f.svg"));
  // Joined to its option by an equals sign, since a prior such as -2:8,0.01:3 begins with a minus
  // and could be taken for an option of its own.
  const RenderRun run = render({QStringLiteral("--prior=") + QLatin1StringView(c.prior), "--size",
                                QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()),
                                "--outliers", QString::number(c.q), "--resolution", c.resolution,
                                "--certify", "--figure", "--output", file});
  ASSERT_EQ(run.status, 0) << run.err;
  const QByteArray svg = readAll(file);
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("<svg [^>]*width=\"(\\d+)\" height=\"(\\d+)\""))
          .match(QString::fromUtf8(svg));
  ASSERT_TRUE(size.hasMatch());
  const QRectF figure(0, 0, size.captured(1).toDouble(), size.captured(2).toDouble());
  const std::vector<TextBox> texts = textBoxes(svg);
  // Guards the loops below: if the pattern found no text at all, they would pass without checking
  // anything.
  ASSERT_GE(texts.size(), 6u);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(figure.contains(texts[i].box))
        << "'" << texts[i].text.toStdString() << "' reaches out of the figure";
    // Starts at i + 1, so a text is not compared with itself and each pair is looked at once.
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      EXPECT_FALSE(texts[i].box.intersects(texts[j].box))
          << "'" << texts[i].text.toStdString() << "' overlaps '" << texts[j].text.toStdString()
          << "'";
    }
  }

  const QString family = figureFont();
  ASSERT_FALSE(family.isEmpty());
  // The drawn SVG does not say which labels belong to which axis, so the layout is built again
  // from the same prior to reach its tick labels directly.
  const QStringList ends = QString::fromLatin1(c.prior).split(u',');
  RunRequest request = sized(View::Parameters, c.q, c.size);
  // section(u':', 0, 0) is the part before the colon and section(u':', 1) the part after it:
  // "-2:8" gives -2 and 8.
  request.prior =
      BoxBounds{ends[0].section(u':', 0, 0).toDouble(), ends[0].section(u':', 1).toDouble(),
                ends[1].section(u':', 0, 0).toDouble(), ends[1].section(u':', 1).toDouble()};
  const FigureLayout layout(viewFigure(request).frame, family);
  for (const FigureLayout::AxisTicks* axis : {&layout.xTicks(), &layout.yTicks()}) {
    // FigureLayout::ticks finds no round values in a range one double wide, yet the axis must
    // still carry a label.
    ASSERT_FALSE(axis->labels.empty());
    // A set drops repeated labels, so equal sizes mean that no two ticks read the same, as they
    // would if too few decimals were printed.
    const std::set<QString> distinct(axis->labels.begin(), axis->labels.end());
    EXPECT_EQ(distinct.size(), axis->labels.size())
        << QStringList(axis->labels.begin(), axis->labels.end()).join(u' ').toStdString();
  }
}

const char* const kReadablePriors[] = {
    "-2:8,0.01:3",
    "999999.9999999:1000000,1:2",
    "999999.999999999:1000000,1:2",
    "999999.9999999999:1000000,1:2",
    "-100000:900000,0.000001:1000000",
    "-2:8,1e-300:1.0000000000000002e-300",
    "5e-324:1e-323,1:2",
};
const QSize kReadableSizes[] = {{1, 1}, {160, 100}, {40, 400}, {2000, 20}, {680, 441}};

// Crosses the 7 priors with the 5 sizes, which gives 35 cases, and adds two with a long caption,
// 37 in all.
std::vector<ReadableCase> readableCases() {
  std::vector<ReadableCase> cases;
  for (const char* prior : kReadablePriors) {
    for (const QSize size : kReadableSizes) {
      // The coarsest resolution accepted keeps these runs short and suits the widest prior too:
      // its side of 1000000 divided by 10 is 100000, just at the depth limit.
      cases.push_back({prior, size, 0, "10"});
    }
  }
  // The longest caption: a paving, certified.
  cases.push_back({"-2:8,0.01:3", {1, 1}, 2, "0.005"});
  cases.push_back({"-2:8,0.01:3", {160, 100}, 2, "0.005"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(PriorsAndSizes, Readable, testing::ValuesIn(readableCases()),
                         [](const auto& info) {
                           const ReadableCase& c = info.param;
                           // The index keeps names unique, since the prior is not part of them:
                           // its colons, dots and signs are not allowed in a test name. The first
                           // case is called 0_1x1_q0.
                           std::string name =
                               std::to_string(info.index) + "_" + std::to_string(c.size.width()) +
                               "x" + std::to_string(c.size.height()) + "_q" + std::to_string(c.q);
                           return name;
                         });

// ---- Caption ---------------------------------------------------------------

// A prior decided at once by its first test, or by several; the numbers of
// the areas as the readable summary prints them.
TEST(Caption, CountsTestsInTheRightNumber) {
  // The records are put together by hand, so the wording is tested for chosen counts without a
  // run. One test asks for the singular, 29 for the plural.
  for (const auto& [tests, line] :
       {std::pair{1, "The whole prior is infeasible, decided at once by 1 test."},
        std::pair{29, "The whole prior is infeasible, decided at once by 29 tests."}}) {
    SCOPED_TRACE(tests);
    RunRecord record;
    record.prior = kPrior;
    record.tests = static_cast<std::uint64_t>(tests);
    SettledBox whole;
    whole.cls = BoxClass::Infeasible;
    whole.bounds = kPrior;
    // Marks the box as a verdict on the whole prior, which is what the first line of the caption
    // reports.
    whole.wholePrior = true;
    record.boxes.push_back(whole);
    const QStringList caption = recordCaption(record, nullptr);
    ASSERT_EQ(caption.size(), 2);
    EXPECT_EQ(caption[0].toStdString(), line);
    // An infeasible prior leaves no area at either bound. The prior's own area is 10 x 2.99 =
    // 29.9.
    EXPECT_EQ(caption[1].toStdString(),
              "Area of the feasible set: 0 \u2264 area \u2264 0, of the prior's 29.9.");
  }
}

// A stopped run's caption says where it stopped, and its outer bound takes
// in the part of the prior left unsettled.
TEST(Caption, StoppedRunSaysWhereAndCountsTheUnsettledPart) {
  RunRecord record;
  record.prior = kPrior;
  record.tests = 40;
  // Set besides the number of tests, because it is this field that distinguishes a stopped run
  // from a finished one.
  record.stoppedAfter = 40;
  SettledBox box;
  box.cls = BoxClass::Infeasible;
  // Its area is 5 x 2.99 = 14.95, which leaves 29.9 - 14.95 = 14.95 without a verdict.
  box.bounds = {-2, 3, 0.01, 3};  // half of the prior
  record.boxes.push_back(box);
  const QStringList caption = recordCaption(record, nullptr);
  ASSERT_EQ(caption.size(), 3);
  EXPECT_EQ(caption[1].toStdString(), "Stopped after 40 tests: 14.95 of the prior unsettled.");
  // The infeasible half adds nothing, the unsettled half counts towards the outer bound only. That
  // bound is printed as 14.9501, slightly above 14.95, so that the printed figure still encloses
  // the area.
  EXPECT_EQ(caption[2].toStdString(),
            "Area of the feasible set: 0 \u2264 area \u2264 14.9501, of the prior's 29.9.");
}

// With a certification that does not confirm every verdict, the figure's
// legend names the mark and its caption gives the certified bounds; one
// that confirms every verdict shows no mark.
TEST(FigureCertification, LegendNamesTheMarkAndCaptionTheCertifiedBounds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("f.svg");
  const struct {
    const char* view;
    const char* mark;
  } views[] = {{"parameters", "verdict not confirmed: undecided"},
               {"data", "model curves of unconfirmed feasible boxes"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.view);
    // The prior measures 0.0002 by 0.0001, an area of 2e-08, and is accepted by the run as one
    // feasible box.
    const RenderRun run = render(
        {"--view", v.view, "--prior", "3.9999:4.0001,3.978990927900684:3.979090927900684",
         "--resolution", "0.0001", "--outliers", "4", "--certify", "--figure", "--output", file});
    // The status reports that a verdict was not confirmed, but the figure is written all the same
    // and is read next.
    EXPECT_EQ(run.status, kRenderUnconfirmed) << run.err;
    const QByteArray svg = readAll(file);
    // The single box is unconfirmed and therefore counted as boundary: the certified lower bound
    // drops from 2e-08 to 0, while the upper bound stays where it was.
    for (const QString& label :
         {QString::fromUtf8(v.mark),
          QStringLiteral("Area of the feasible set: 2e-08 \u2264 area \u2264 2.00001e-08, of the "
                         "prior's 2e-08."),
          QStringLiteral("Certified area, unconfirmed boxes counted as boundary (1): 0 \u2264 area "
                         "\u2264 2.00001e-08.")}) {
      EXPECT_TRUE(svg.contains("aria-label=\"" + label.toUtf8() + '"')) << label.toStdString();
    }
  }
  // Writes to the same path again, so the file read below is that of the confirmed run and no
  // longer the marked one.
  const RenderRun confirmed =
      render({"--outliers", "2", "--certify", "--figure", "--output", file});
  EXPECT_EQ(confirmed.status, 0) << confirmed.err;
  const QByteArray svg = readAll(file);
  // Searches for the common beginning of the mark's label, so that any ending after it is caught
  // too.
  EXPECT_FALSE(svg.contains("verdict not confirmed")) << "a mark in the legend of a confirmed run";
  // The 0 in brackets is the number of unconfirmed boxes. The certified bounds are printed even
  // when there are none.
  EXPECT_TRUE(svg.contains("(0): 0.634084 \u2264 area \u2264 0.733745.")) << "no certified bounds";
}

}  // namespace
