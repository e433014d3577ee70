#pragma once

#include <QIODevice>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "certify/Certify.h"
#include "estimator/Request.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "figure/Figure.h"
#include "platform/Canvas.h"
#include "platform/Result.h"

// The picture of a run as a file: PNG, SVG or PDF, plain or as an annotated
// figure. The plain picture of every format is the raster picture, pixel for
// pixel; a figure's plot area is the plain picture of the same size.

enum class PictureFormat { Png, Svg, Pdf };

// The format that a file name asks for by its extension, in any case; PNG
// for a name without one. Nothing for any other extension.
[[nodiscard]] std::optional<PictureFormat> pictureFormatOf(const QString& fileName);
// The extensions pictureFormatOf accepts, for messages.
inline constexpr const char* kPictureExtensions = ".png, .svg, .pdf";

// What frames a figure of one view.
struct FigureRequest {
  FigureFrame frame;
  View view = View::Parameters;
  // The legend and the caption, once the run is drawn: read from its record.
  std::function<FigureContent()> content;
};

// What a figure tells of its run besides the request.
struct FigureRun {
  // Filled by the run: the legend's classes, the caption's counts and
  // areas. Without one the figure has neither.
  const RunRecord* record = nullptr;
  // The run's certification, when one is asked for: a line of the caption.
  std::function<const Certification*()> certification;
};

// The figure of the run that request asks for, its plot of the request's
// size: its axes (the prior's in the parameter view), title (view, q, rule,
// resolution), legend room and caption.
[[nodiscard]] FigureRequest viewFigure(const RunRequest& request, const FigureRun& run = {});

// The caption of a run from its record: counts, tests and depth; the
// guaranteed bounds of the feasible set's area; the certification if any.
[[nodiscard]] QStringList recordCaption(const RunRecord& record,
                                        const Certification* certification);

// The classes that the view of the run drew, in legend order.
[[nodiscard]] std::vector<LegendEntry> viewLegend(View view, const RunRecord& record,
                                                  const Certification* certification);

struct PictureRequest {
  PictureFormat format = PictureFormat::Png;
  QSize size;                           // of the plain picture: the plot of a figure
  QString title;                        // a PDF's metadata
  std::optional<FigureRequest> figure;  // plain without
  // A PNG figure's text; without antialiasing, as an animation's frames
  // draw it.
  bool antialiasedText = true;
};

// The raster figure: the layout's decorations on white around plain, the
// plot area's picture, copied pixel for pixel. Null without the memory.
[[nodiscard]] QImage figureImage(const FigureLayout& layout, const FigureContent& content,
                                 const QImage& plain, bool antialiasedText = true);

// Writes image to device as a PNG that records the renderer's resolution
// for a plain picture or a figure, whatever the screen. Else why not.
[[nodiscard]] Status writePngImage(QIODevice& device, QImage image, bool figure);

// The picture of the run that request asks for on a client area of the
// request's size, plain or as the view's figure: what the renderer and the
// window's save both write.
[[nodiscard]] PictureRequest viewPicture(const RunRequest& request, PictureFormat format,
                                         bool figure, const FigureRun& run = {});

// Draws run on the picture's canvas (what the window's client area shows
// before a run underneath) and writes the picture to device. Needs a
// QGuiApplication for a figure. Else why not (a failing device may know
// better: a QFileDevice's error()).
[[nodiscard]] Status writePicture(QIODevice& device, const PictureRequest& request,
                                  const std::function<void(TCanvas&)>& run);
