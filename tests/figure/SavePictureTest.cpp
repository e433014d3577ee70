// The one save of a run's picture: what it draws again, what it takes as
// shown, and how a failed save reads.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "estimator/Scenarios.h"
#include "figure/SavePicture.h"

namespace {

RunRequest smallRun() {
  RunRequest request = requestFor(View::Parameters, 0);
  request.size = {64, 48};
  return request;
}

// A picture no run draws: a save that returns it did not draw again.
QImage redImage(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::red);
  return image;
}

}  // namespace

// Only a plain PNG is the image shown; every other kind is the run drawn again.
TEST(SavePicture, PlainPngIsTheShownImageEveryOtherKindTheRunDrawnAgain) {
  struct Case {
    const char* name;
    PictureKind kind;
    bool shownImage;
  };
  const Case cases[] = {
      {"plain.png", {PictureFormat::Png, false}, true},
      {"figure.png", {PictureFormat::Png, true}, false},
      {"plain.svg", {PictureFormat::Svg, false}, false},
  };
  const QTemporaryDir dir;
  const RunRequest request = smallRun();
  // Larger than the run: a window grown since shows more than it drew.
  const QImage shown = redImage(QSize(80, 60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    const Status saved = savePicture(path, c.kind, request, &shown);
    ASSERT_TRUE(saved.ok()) << saved.error().message;
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32) == shown, c.shownImage);
  }
}

TEST(SavePicture, AFailedSaveNamesTheFileAndLeavesNothing) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/picture.svg"));
  const Status saved = savePicture(path, {PictureFormat::Svg, false}, smallRun());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().message,
            "cannot write '" + path.toStdString() + "': " + std::strerror(ENOENT));
  EXPECT_FALSE(QFile::exists(path));
}
