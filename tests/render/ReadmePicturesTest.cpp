// The pictures that the README shows are what the renderer draws today.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>

#include "render/Render.h"

namespace {

// Pairs a picture in the docs folder with the --view value that draws it; the view also names the
// test case.
struct ReadmePicture {
  const char* file;
  const char* view;
};

class ReadmePictures : public testing::TestWithParam<ReadmePicture> {};

// Renders the picture again in process with the options that the failure message quotes, then
// compares decoded pixels rather than file bytes, so a PNG that is merely compressed differently
// still passes.
TEST_P(ReadmePictures, MatchAFreshRender) {
  const ReadmePicture& picture = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fresh = dir.filePath("fresh.png");
  // One stream serves as both standard output and standard error of the run; only its status is
  // looked at.
  std::FILE* devNull = std::fopen("/dev/null", "w");
  ASSERT_NE(devNull, nullptr);
  const int status =
      renderMain({"sivia-render", "--view", picture.view, "--outliers", "2", "--output", fresh},
                 devNull, devNull);
  // Closed before the status is asserted, since a failed ASSERT leaves the test at once.
  std::fclose(devNull);
  ASSERT_EQ(status, 0);

  const QImage committed(QStringLiteral(SIVIA_DOCS_DIR "/") + picture.file);
  ASSERT_FALSE(committed.isNull()) << "cannot read docs/" << picture.file;
  const QImage expected(fresh);
  // The loops below take their limits from one image and index both, so unequal sizes must end the
  // test here.
  ASSERT_EQ(committed.size(), expected.size()) << picture.file;
  // Both go to one pixel format without alpha, so a file stored with a palette or an alpha channel
  // compares by its colours.
  const QImage a = committed.convertToFormat(QImage::Format_RGB32);
  const QImage b = expected.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      // Ends at the first differing pixel; a picture that changed throughout would otherwise
      // report each of its pixels.
      ASSERT_EQ(a.pixel(x, y), b.pixel(x, y))
          << "docs/" << picture.file << " differs at (" << x << ", " << y
          << "); regenerate it with: sivia-render --view " << picture.view
          << " --outliers 2 --output docs/" << picture.file;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, ReadmePictures,
                         testing::Values(ReadmePicture{"parameters.png", "parameters"},
                                         ReadmePicture{"data.png", "data"}),
                         [](const testing::TestParamInfo<ReadmePicture>& info) {
                           return std::string(info.param.view);
                         });

// The annotated figure, as its bytes: the SVG is text, written the same way
// every time.
TEST(ReadmeFigure, MatchesAFreshRender) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fresh = dir.filePath("fresh.svg");
  std::FILE* devNull = std::fopen("/dev/null", "w");
  ASSERT_NE(devNull, nullptr);
  // The options must stay those named in the failure message below, because the committed file is
  // regenerated by that command.
  const int status = renderMain(
      {"sivia-render", "--view", "parameters", "--outliers", "2", "--figure", "--output", fresh},
      devNull, devNull);
  std::fclose(devNull);
  ASSERT_EQ(status, 0);
  QFile committed(QStringLiteral(SIVIA_DOCS_DIR "/figure-parameters.svg"));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << "cannot read docs/figure-parameters.svg";
  QFile expected(fresh);
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
  // Compared as one truth value, so that a mismatch prints the command to run and not two whole
  // SVG files.
  EXPECT_TRUE(committed.readAll() == expected.readAll())
      << "docs/figure-parameters.svg is not current; regenerate it with: sivia-render --view "
         "parameters --outliers 2 --figure --output docs/figure-parameters.svg";
}

// The animation, as its bytes: the GIF writer writes the same frames the
// same way every time.
TEST(ReadmeAnimation, MatchesAFreshRender) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fresh = dir.filePath("fresh.gif");
  std::FILE* devNull = std::fopen("/dev/null", "w");
  ASSERT_NE(devNull, nullptr);
  const int status =
      renderMain({"sivia-render", "--view", "parameters", "--outliers", "2", "--animate", fresh},
                 devNull, devNull);
  std::fclose(devNull);
  ASSERT_EQ(status, 0);
  QFile committed(QStringLiteral(SIVIA_DOCS_DIR "/parameters-building.gif"));
  ASSERT_TRUE(committed.open(QIODevice::ReadOnly)) << "cannot read docs/parameters-building.gif";
  QFile expected(fresh);
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
  // Only a yes or no is reported, as for the figure: the GIF's bytes would be unreadable in a
  // failure message.
  EXPECT_TRUE(committed.readAll() == expected.readAll())
      << "docs/parameters-building.gif is not current; regenerate it with: sivia-render --view "
         "parameters --outliers 2 --animate docs/parameters-building.gif";
}

}  // namespace
