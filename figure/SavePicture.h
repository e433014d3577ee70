#pragma once

#include <QImage>
#include <QString>
#include <functional>

#include "estimator/Request.h"
#include "figure/Picture.h"
#include "platform/Canvas.h"
#include "platform/Result.h"

class OutputFile;

// What a picture file of a run holds: the plain picture or the annotated
// figure, in one of the formats.
struct PictureKind {
  PictureFormat format = PictureFormat::Png;
  bool figure = false;
};

// Writes the picture of request's run, as kind asks, into file (open): draw
// paints the run on the picture's canvas, facts fill a figure's legend and
// caption. False when it failed; the file then says why. Both front-ends'
// pictures go through here, so that their bytes cannot differ.
[[nodiscard]] bool writeRunPicture(OutputFile& file, PictureKind kind, const RunRequest& request,
                                   const FigureRun& facts,
                                   const std::function<void(TCanvas&)>& draw);

// Saves the picture of request's run to path as kind asks, drawn again; a
// plain PNG is shown instead where one is given, the image a window shows
// at its size. An existing file is replaced only by a complete one. Else
// the file's message ("cannot write 'PATH': REASON").
[[nodiscard]] Status savePicture(const QString& path, PictureKind kind, const RunRequest& request,
                                 const QImage* shown = nullptr);
