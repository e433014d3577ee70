/*
 * Writes the picture of a run into an output file, through a device wrapped around that file.
 * savePicture opens the file, stores the shown image or has writeRunPicture draw the run again,
 * then commits. Failures are recorded in the file object, which also supplies the final message.
 */
#include "figure/SavePicture.h"

#include <QFile>

#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "output/OutputDevice.h"
#include "output/OutputFile.h"
#include "platform/Surface.h"

bool writeRunPicture(OutputFile& file, PictureKind kind, const RunRequest& request,
                     const FigureRun& facts, const std::function<void(TCanvas&)>& draw) {
  OutputDevice device(file);
  const Status written =
      writePicture(device, viewPicture(request, kind.format, kind.figure, facts), draw);
  if (!written.ok()) {
    file.failBecause(QString::fromStdString(written.error().message).toLocal8Bit().toStdString());
  }
  return written.ok();
}

Status savePicture(const QString& path, PictureKind kind, const RunRequest& request,
                   const QImage* shown) {
  OutputFile file(QFile::encodeName(path).toStdString());
  if (file.open()) {
    if (shown != nullptr && kind.format == PictureFormat::Png && !kind.figure) {
      OutputDevice device(file);
      // The renderer's PNG of the same run, byte for byte.
      if (const Status written = writePngImage(device, *shown, false);
          !written.ok() && file.error() == 0) {
        file.failBecause(written.error().message);
      }
    } else {
      // The record fills the figure's caption, as the renderer's does.
      RunRecord record;
      FigureRun facts;
      // The run fills record while it draws and the figure reads it through this pointer, so
      // record has to outlive the call below.
      facts.record = &record;
      // The result can be dropped: a failure is already recorded in file, and from here on commit
      // alone decides what savePicture returns.
      static_cast<void>(writeRunPicture(file, kind, request, facts, [&](TCanvas& canvas) {
        OffscreenSurface surface(canvas, request.size.width, request.size.height);
        runView(surface, request, RunOutputs(&record));
      }));
    }
    if (file.commit()) {
      return {};
    }
  }
  return Error{file.errorMessage()};
}
