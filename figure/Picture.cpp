/*
 * Turns one run of a view into a PNG, SVG or PDF, either the plain picture or a figure with axes,
 * legend and caption around it. viewPicture builds the request before the run; for a figure,
 * viewFigure fixes in it what the size depends on and leaves legend and caption to a callback.
 * writePicture lays the figure out, then hands over to the writer of the format, which calls run
 * on a canvas and asks the callback for its content after that. This order matters: the layout
 * must be known before drawing, while the content is read from the finished record.
 */
#include "figure/Picture.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "estimator/DataWorld.h"
#include "estimator/Paint.h"
#include "estimator/Verdict.h"
#include "model/Problem.h"
#include "platform/NumberText.h"
#include "platform/RasterCanvas.h"
#include "results/Bounds.h"
#include "results/Summary.h"
#include "vector/PainterCanvas.h"
#include "vector/PdfPage.h"
#include "vector/SvgCanvas.h"
#include "vector/SvgMarkup.h"

namespace {

QString viewName(View view) {
  return view == View::Parameters ? QStringLiteral("Parameters") : QStringLiteral("Data");
}

// The legend's words for what a view paints, in legend order; the colours
// are the paint table's.
struct Labelled {
  Paint paint;
  const char* label;
};
constexpr Labelled kParametersLabels[] = {
    {Paint::Feasible, "feasible"},
    {Paint::Infeasible, "infeasible"},
    {Paint::Boundary, "boundary (undecided at the resolution)"},
    {Paint::WholeFeasible, "prior feasible as a whole"},
    {Paint::WholeInfeasible, "prior infeasible as a whole"},
    {Paint::Unconfirmed, "verdict not confirmed: undecided"},
};
constexpr Labelled kDataLabels[] = {
    {Paint::Measurements, "measurements, each a bar from its lower to its upper bound"},
    {Paint::Curves, "model curves of the feasible boxes"},
    {Paint::UnconfirmedCurves, "model curves of unconfirmed feasible boxes"},
};

// The span points into the tables above, which have static storage, so it stays valid after the
// return.
std::span<const Labelled> labelsOf(View view) {
  return view == View::Parameters ? std::span<const Labelled>(kParametersLabels)
                                  : std::span<const Labelled>(kDataLabels);
}

// Brush becomes the fill and pen the outline, as the legend's squares paint them. The words are
// read as Latin-1, so a label in the tables must keep to that character set.
LegendEntry entryOf(const Labelled& l) {
  const Colours c = paintOf(l.paint);
  return {QString::fromLatin1(l.label), c.brush, c.pen};
}

// Drawn only by a certification that did not confirm every verdict.
bool isMark(Paint paint) {
  return paint == Paint::Unconfirmed || paint == Paint::UnconfirmedCurves;
}

// Every class the picture can show; the unconfirmed mark only with a
// certification, so that the figure of any other run keeps its size.
std::vector<LegendEntry> legendRoom(View view, bool certified) {
  // Built from the same table as viewLegend, so a class that appears after the run has its label's
  // width and its row reserved here.
  std::vector<LegendEntry> room;
  for (const Labelled& l : labelsOf(view)) {
    if (certified || !isMark(l.paint)) {
      room.push_back(entryOf(l));
    }
  }
  return room;
}

// Expects n of 0 or more, as a minus sign would be counted like a digit. wrapped() breaks caption
// lines at plain spaces, so the thin spaces keep a number in one piece.
QString count(std::int64_t n) {
  // Digits in groups of three, thin-space separated, whatever the locale.
  QString digits = QString::number(n);
  // Working from the right keeps the positions still to come valid: 1234567 has 7 digits, so
  // spaces go in at 4 and then at 1, giving 1 234 567. With three digits or fewer the loop does
  // not run.
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
    digits.insert(at, QChar(0x2009));
  }
  return digits;
}

}  // namespace

std::optional<PictureFormat> pictureFormatOf(const QString& fileName) {
  // Lower case, so that "A.PNG" counts as PNG. The dot is looked for after the last slash, so one
  // in a directory's name does not count: "run.d/out" is PNG.
  const QString name = fileName.toLower();
  // A pipe, a device or /dev/stdout has no extension to go by.
  if (!name.mid(name.lastIndexOf(u'/') + 1).contains(u'.')) {
    return PictureFormat::Png;
  }
  if (name.endsWith(QLatin1StringView(".png"))) {
    return PictureFormat::Png;
  }
  if (name.endsWith(QLatin1StringView(".svg"))) {
    return PictureFormat::Svg;
  }
  if (name.endsWith(QLatin1StringView(".pdf"))) {
    return PictureFormat::Pdf;
  }
  // A name with some other ending, such as "plot.jpg", has no format; it does not fall back to PNG
  // as a name without a dot does.
  return std::nullopt;
}

// Keeps the table's order, whatever order paintsDrawn lists the paints in, so the legends of two
// runs can be compared row by row. A null certification means that none was made.
std::vector<LegendEntry> viewLegend(View view, const RunRecord& record,
                                    const Certification* certification) {
  const std::vector<Paint> drawn = paintsDrawn(view, summarize(record), record, certification);
  std::vector<LegendEntry> legend;
  for (const Labelled& l : labelsOf(view)) {
    if (std::find(drawn.begin(), drawn.end(), l.paint) != drawn.end()) {
      legend.push_back(entryOf(l));
    }
  }
  return legend;
}

QStringList recordCaption(const RunRecord& record, const Certification* certification) {
  const RunSummary summary = summarize(record);
  const auto number = [](double v) {
    return QString::fromStdString(numberText(v, Digits::significant(6)));
  };
  // A bound printed rounded outward, as in the readable summary.
  const auto bound = [](double v, Toward toward) {
    return QString::fromStdString(boundText(v, toward));
  };
  const auto many = [](std::uint64_t n) { return count(static_cast<std::int64_t>(n)); };
  // One is singular, zero plural: "1 test", "0 tests".
  const auto tests = [&many](std::uint64_t n) {
    return many(n) + (n == 1 ? QStringLiteral(" test") : QStringLiteral(" tests"));
  };
  QStringList lines;
  // A prior decided as a whole leaves no subdivision to describe, so the verdict replaces the box
  // counts and the depth. One feasible box is enough to tell which verdict it was.
  if (summary.wholePrior) {
    lines << QStringLiteral("The whole prior is %1, decided at once by %2.")
                 .arg(summary.count(BoxClass::Feasible) > 0 ? QStringLiteral("feasible")
                                                            : QStringLiteral("infeasible"),
                      tests(summary.tests));
  } else {
    lines << QStringLiteral(
                 "Boxes: %1 feasible, %2 infeasible, %3 boundary; %4, %5 "
                 "bisections deep.")
                 .arg(many(summary.count(BoxClass::Feasible)),
                      many(summary.count(BoxClass::Infeasible)),
                      many(summary.count(BoxClass::Boundary)), tests(summary.tests),
                      QString::number(summary.maxDepth));
  }
  if (summary.stoppedAfter) {
    lines << QStringLiteral("Stopped after %1: %2 of the prior unsettled.")
                 .arg(tests(*summary.stoppedAfter), number(summary.unsettledArea));
  }
  // The lower bound is rounded down and the upper one up, so the printed interval still holds the
  // area: 1.996 to three digits would read 2.00 if rounded to nearest, too much for a lower bound.
  // The prior's area is no bound and is rounded plainly.
  lines << QStringLiteral("Area of the feasible set: %1 \u2264 area \u2264 %2, of the prior's %3.")
               .arg(bound(summary.innerArea(), Toward::Down),
                    bound(summary.outerArea(), Toward::Up), number(summary.priorArea));
  if (certification != nullptr) {
    // Reads as "9 of 10": verdicts confirmed out of those checked.
    const auto confirmed = [&many](const CheckCounts& c) {
      return QStringLiteral("%1 of %2").arg(many(c.confirmed), many(c.total()));
    };
    lines << QStringLiteral(
                 "Certified with MPFI (%1 bits): %2 feasible and %3 infeasible "
                 "verdicts confirmed%4.")
                 .arg(
                     QString::number(certification->precisionBits),
                     confirmed(certification->feasible), confirmed(certification->infeasible),
                     certification->allConfirmed() ? QString() : QStringLiteral(", NOT every one"));
    // A feasible box counted as boundary leaves the inner area and stays in the outer one, and an
    // infeasible one joins the outer, so this interval can be wider than the run's own above.
    const CertifiedArea area = certifiedArea(record, *certification);
    lines << QStringLiteral(
                 "Certified area, unconfirmed boxes counted as boundary (%1): %2 \u2264 area "
                 "\u2264 %3.")
                 .arg(many(area.unconfirmed), bound(area.inner, Toward::Down),
                      bound(area.outer, Toward::Up));
  }
  return lines;
}

namespace {

// A model or a name as a title shows it: at most 60 characters, cut
// between words where the part kept has a space.
QString titlePart(const std::string& text) {
  // Line breaks and runs of blanks become single spaces, so a model written over several lines
  // still gives a one-line title.
  QString part = QString::fromStdString(text).simplified();
  if (part.size() > 60) {
    // 59 characters and the ellipsis make the 60. Text of exactly 60 is kept whole; one long word
    // without a space is cut at 59.
    part.truncate(59);
    if (const qsizetype space = part.lastIndexOf(u' '); space > 0) {
      part.truncate(space);
    }
    part += QChar(0x2026);
  }
  return part;
}

}  // namespace

// Needs request.problem to be set. Everything in frame comes from the request and from whether a
// certification is to be made, so the figure's size can be computed before the run.
FigureRequest viewFigure(const RunRequest& request, const FigureRun& run) {
  const View view = request.view;
  FigureRequest figure;
  figure.view = view;
  figure.frame.plot = QSize(request.size.width, request.size.height);
  const WorldRect world = viewWorld(request);
  const bool parameters = view == View::Parameters;
  figure.frame.x = {parameters ? QStringLiteral("p1") : QStringLiteral("t"), world.xMin,
                    world.xMax};
  figure.frame.y = {parameters ? QStringLiteral("p2") : QStringLiteral("y"), world.yMin,
                    world.yMax};
  // The minus sign of a negative q is U+2212, as in the tick labels.
  figure.frame.title =
      QStringLiteral("\u201C%1\u201D, q = %2 \u00B7 rule: %3 \u00B7 resolution %4")
          .arg(viewName(view), QString::number(request.q).replace(u'-', QChar(0x2212)),
               QLatin1StringView(ruleWords(request.rule)) + QStringLiteral(" q outliers"),
               QString::fromStdString(numberText(request.resolution)));
  if (!request.problem->builtIn) {
    // The model and the name are joined on in front of the finished title instead of being filled
    // into it, so a "%1" in a user's text is not taken for a placeholder. The result reads: name,
    // model, view and rule.
    figure.frame.title =
        QStringLiteral("y = %1 \u00B7 ").arg(titlePart(request.problem->model.text)) +
        figure.frame.title;
    if (!request.problem->name.empty()) {
      figure.frame.title =
          titlePart(request.problem->name) + QStringLiteral(" \u00B7 ") + figure.frame.title;
    }
  }
  // Tests whether there is a certification callback, without calling it: its result is not needed
  // until the content is asked for.
  figure.frame.possibleLegend = legendRoom(view, static_cast<bool>(run.certification));
  // Without a record there is no callback and no caption room; the figure then has its axes and
  // title, and an empty legend in the space reserved.
  if (run.record != nullptr) {
    figure.frame.captionLines = run.certification ? 4 : 2;
    // Captures the members it needs rather than run itself, so the FigureRun may be gone when the
    // callback is called. The record is read at that call, not here.
    figure.content = [view, record = run.record, certification = run.certification] {
      const Certification* checked = certification ? certification() : nullptr;
      return FigureContent{viewLegend(view, *record, checked), recordCaption(*record, checked)};
    };
  }
  return figure;
}

// The size is the plain picture's even for a figure, whose layout adds the surroundings. Leaving
// picture.figure empty is what tells the writers to make a plain picture; run is then not used.
PictureRequest viewPicture(const RunRequest& request, PictureFormat format, bool figure,
                           const FigureRun& run) {
  PictureRequest picture;
  picture.format = format;
  picture.size = QSize(request.size.width, request.size.height);
  picture.title =
      QStringLiteral("sivia: %1, q = %2").arg(viewName(request.view), QString::number(request.q));
  if (!request.problem->name.empty()) {
    picture.title += QStringLiteral(", ") + QString::fromStdString(request.problem->name);
  }
  if (figure) {
    picture.figure = viewFigure(request, run);
  }
  return picture;
}

namespace {

// Passed to each writer; an empty layout means a plain picture.
struct Framed {
  std::optional<FigureLayout> layout;
};

// Once the run is drawn.
FigureContent contentOf(const FigureRequest& figure) {
  // Called before the run is over, this would describe an unfinished record. A request without a
  // callback gives an empty legend and caption.
  return figure.content ? figure.content() : FigureContent{};
}

// Takes the encoder's bytes into target and, once target has refused some,
// takes and drops the rest: a refused write would make libpng print its own
// "libpng error" line on standard error before the caller's message.
class LatchingDevice final : public QIODevice {
 public:
  // The target must be open already and outlive this device, which keeps a reference to it.
  explicit LatchingDevice(QIODevice& target) : target_(target) {
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  }
  [[nodiscard]] bool isSequential() const override { return true; }
  [[nodiscard]] bool failed() const { return failed_; }

 protected:
  qint64 readData(char* /*data*/, qint64 /*maxSize*/) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // The short circuit leaves the target alone after its first refusal, so its errorString()
    // still tells of that one. A partial write counts as a refusal too.
    failed_ = failed_ || target_.write(data, size) != size;
    // Claims success whatever happened, so the encoder carries on to its end; failed() is the one
    // way to learn of the loss.
    return size;
  }

 private:
  QIODevice& target_;
  bool failed_ = false;
};

// Draws in memory and encodes afterwards, so nothing reaches the device until the run is over and
// the image complete.
Status writePng(QIODevice& device, const PictureRequest& request, Framed& framed,
                const std::function<void(TCanvas&)>& run) {
  QImage plain(request.size, QImage::Format_RGB32);
  if (plain.isNull()) {
    return Error{"not enough memory for the picture"};
  }
  // The same ground colour that the SVG and PDF canvases are given.
  plain.fill(toQRgb(clBtnFace));
  RasterCanvas raster(std::move(plain));
  run(raster);
  QImage picture = raster.image();
  // The picture's only reference: setting its resolution then copies nothing.
  raster.setImage(QImage());
  if (framed.layout) {
    // The plain picture and the figure are both in memory until this assignment drops the plain
    // one.
    picture =
        figureImage(*framed.layout, contentOf(*request.figure), picture, request.antialiasedText);
    if (picture.isNull()) {
      return Error{"not enough memory for the figure"};
    }
  }
  return writePngImage(device, std::move(picture), framed.layout.has_value());
}

}  // namespace

Status writePngImage(QIODevice& device, QImage image, bool figure) {
  // A new image takes the screen's resolution, which the file would record:
  // the renderer's instead, whatever the screen. Its plain pictures are
  // made with no screen at all (Qt's 100 dpi), its figures on its
  // offscreen one (96 dpi).
  constexpr int kPlainDotsPerMeter = 3937;
  // Dots per metre are dpi / 0.0254: 96 gives 3779.5, rounded to 3780, and 100 gives 3937.
  constexpr int kFigureDotsPerMeter = 3780;
  const int dots = figure ? kFigureDotsPerMeter : kPlainDotsPerMeter;
  image.setDotsPerMeterX(dots);
  image.setDotsPerMeterY(dots);
  LatchingDevice encoded(device);
  const bool saved = image.save(&encoded, "PNG");
  // Asked before saved, because a save whose bytes were dropped can still report success, and the
  // device's own message says more than a failed encoding does.
  if (encoded.failed()) {
    return Error{device.errorString().toStdString()};
  }
  if (!saved) {
    return Error{"PNG encoding failed"};
  }
  return {};
}

namespace {

// Plain, the canvas does the whole output. As a figure, the device takes three parts in order: the
// document's start with a white ground, the run's drawing moved to the plot's corner, then the
// decorations and the document's end.
Status writeSvg(QIODevice& device, const PictureRequest& request, Framed& framed,
                const std::function<void(TCanvas&)>& run) {
  const auto failed = [] { return Error{"write failed"}; };
  if (!framed.layout) {
    SvgCanvas canvas(device, request.size.width(), request.size.height(), clBtnFace);
    run(canvas);
    return canvas.finish() ? Status() : failed();
  }
  const FigureLayout& layout = *framed.layout;
  const std::string head = svgDocumentStart(layout.size().width(), layout.size().height(), false) +
                           svgBackground(layout.size().width(), layout.size().height(), clWhite);
  bool ok = device.write(head.data(), static_cast<qint64>(head.size())) ==
            static_cast<qint64>(head.size());
  {
    SvgCanvas canvas(device, request.size.width(), request.size.height(), clBtnFace,
                     {false, layout.plot().x(), layout.plot().y()});
    run(canvas);
    // finish() stands first so that it is called even when the head failed to write; ok remembers
    // the earlier failure. The canvas is then destroyed before the tail is written.
    ok = canvas.finish() && ok;
  }
  // Built here because the legend and caption need the finished run.
  const std::string tail =
      layout.svgElements(contentOf(*request.figure)) + std::string(kSvgDocumentEnd);
  ok = device.write(tail.data(), static_cast<qint64>(tail.size())) ==
           static_cast<qint64>(tail.size()) &&
       ok;
  return ok ? Status() : failed();
}

Status writePdfPicture(QIODevice& device, const PictureRequest& request, Framed& framed,
                       const std::function<void(TCanvas&)>& run) {
  const QSize page = framed.layout ? framed.layout->size() : request.size;
  const bool ok = writePdf(device, page, request.title, [&](QPainter& painter) {
    if (framed.layout) {
      painter.fillRect(QRect(QPoint(0, 0), page), QColor::fromRgb(toQRgb(clWhite)));
      // The canvas draws from (0, 0), which this puts at the plot's top left corner.
      painter.translate(framed.layout->plot().topLeft());
    }
    PainterCanvas canvas(painter, request.size.width(), request.size.height(), clBtnFace);
    run(canvas);
    // Comes before the transform is reset, so that whatever the canvas still has to draw keeps the
    // plot's offset.
    canvas.finish();
    if (framed.layout) {
      // The layout's coordinates are the page's: without this the decorations would be shifted by
      // the plot's corner as well.
      painter.resetTransform();
      framed.layout->paint(painter, contentOf(*request.figure));
    }
  });
  if (!ok) {
    return Error{"PDF writing failed"};
  }
  return {};
}

}  // namespace

// Expects plain to have the size of layout.plot(). Gives a null image when there is no memory for
// the figure, which the caller has to check.
QImage figureImage(const FigureLayout& layout, const FigureContent& content, const QImage& plain,
                   bool antialiasedText) {
  QImage figure(layout.size(), QImage::Format_RGB32);
  if (figure.isNull()) {
    return figure;
  }
  figure.fill(toQRgb(clWhite));
  QPainter painter(&figure);
  layout.paint(painter, content, antialiasedText);
  // An opaque image at a whole-pixel place: copied, not resampled.
  painter.drawImage(layout.plot().topLeft(), plain);
  // The painter must let go of the image before it is handed on.
  painter.end();
  return figure;
}

// Calls run once, unless the font cannot be loaded or the PNG's image cannot be allocated, which
// is reported before any drawing. A figure needs a QGuiApplication for its font. After an error
// the device may hold part of a picture.
Status writePicture(QIODevice& device, const PictureRequest& request,
                    const std::function<void(TCanvas&)>& run) {
  Framed framed;
  if (request.figure) {
    const Result<QString> family = loadFigureFont();
    if (!family.ok()) {
      return family.error();
    }
    framed.layout.emplace(request.figure->frame, family.value());
  }
  switch (request.format) {
    case PictureFormat::Png:
      return writePng(device, request, framed, run);
    case PictureFormat::Svg:
      return writeSvg(device, request, framed, run);
    case PictureFormat::Pdf:
      return writePdfPicture(device, request, framed, run);
  }
  // Reached by a value outside the enumerators. The switch has no default, so a compiler can warn
  // when a format is added and not handled.
  return Error{"unknown picture format"};
}
