// sivia-render --animate: the GIF's frames are the pictures of the run
// stopped after each frame's tests, plain or framed as the figure, in
// either view, and bad frame counts are refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "animation/Animate.h"
#include "estimator/RunRecord.h"
#include "estimator/Scenarios.h"
#include "figure/Picture.h"
#include "output/OutputFile.h"
#include "platform/Surface.h"
#include "render/Options.h"
#include "render/Render.h"
#include "support/RenderRun.h"

namespace {

// The status starts at -1, which is neither the 0 nor the 2 the tests expect, so a value that was
// not filled in cannot pass for a result.
struct Ran {
  int status = -1;
  std::string err;
};

Ran render(const QStringList& args) {
  const renderrun::Outcome run = renderrun::runRender(args);
  return {run.status, run.err};
}

// QImage's == takes images of different formats as different even when they look the same.
// Bringing the GIF's frame and the PNG to one format leaves only the colours to compare.
QImage rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB32);
}

TEST(FramePoint, RoundsHalvesUpAndEndsAtTheWholeRun) {
  // The point is tests * i / frames, rounded: 100 * 1 / 3 is 33.3 and gives 33, 100 * 2 / 3 is
  // 66.7 and gives 67, and the last frame gives the full count.
  EXPECT_EQ(framePoint(100, 1, 3), 33U);
  EXPECT_EQ(framePoint(100, 2, 3), 67U);
  EXPECT_EQ(framePoint(100, 3, 3), 100U);
  EXPECT_EQ(framePoint(5, 1, 2), 3U);  // 2.5
  EXPECT_EQ(framePoint(1, 1, 4), 0U);  // 0.25
  // A run without tests gives 0 for its frames. In the large case below, 2^50 * 999 stays under
  // 2^60 and so fits 64 bits; the 500 added is half the divisor, which rounds halves up.
  EXPECT_EQ(framePoint(0, 7, 7), 0U);
  // No overflow for the largest counts a run reaches.
  EXPECT_EQ(framePoint(1ULL << 50, 999, 1000), ((1ULL << 50) * 999 + 500) / 1000);
}

// The figure of the run that args ask for, stopped after k tests, drawn
// as a PNG with its text not antialiased: by the live stopped run, not from
// a record.
QImage stoppedFigure(const QStringList& args, unsigned long long k) {
  const auto parsed =
      parseCommandLine(QStringList{"sivia-render"} + args +
                       QStringList{"--stop-after", QString::number(k), "--output", "x.png"});
  if (!parsed.ok()) {
    ADD_FAILURE() << parsed.error().problem.toStdString();
    return {};
  }
  const RunRequest request = parsed.value().options.run;
  RunRecord record;
  PictureRequest picture = viewPicture(request, PictureFormat::Png, true, FigureRun{&record, {}});
  picture.antialiasedText = false;
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  const Status written = writePicture(png, picture, [&](TCanvas& canvas) {
    OffscreenSurface surface(canvas, request.size.width, request.size.height);
    runView(surface, request, RunOutputs(&record));
  });
  EXPECT_TRUE(written.ok()) << written.error().message;
  return QImage::fromData(png.data(), "PNG");
}

struct Case {
  const char* name;
  QStringList run;  // besides the outputs
  int frames;
  bool figure = false;
};

class AnimationFrames : public testing::TestWithParam<Case> {};

// Fewer tests than frames gives repeated frames and one of the run before
// its first test.
TEST_P(AnimationFrames, AreTheStoppedRunsPictures) {
  const Case& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString gif = dir.filePath("run.gif");
  const QString whole = dir.filePath("whole.png");
  const QString summary = dir.filePath("summary.json");
  const QStringList figure = c.figure ? QStringList{"--figure"} : QStringList{};
  const Ran ran = render(c.run + figure +
                         QStringList{"--animate", gif, "--frames", QString::number(c.frames),
                                     "--output", whole, "--summary", summary});
  ASSERT_EQ(ran.status, 0) << ran.err;

  QFile json(summary);
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const auto tests = static_cast<unsigned long long>(
      QJsonDocument::fromJson(json.readAll())["summary"]["tests"].toInteger());
  ASSERT_GT(tests, 0U);

  QImageReader reader(gif, "gif");
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  ASSERT_EQ(reader.imageCount(), c.frames);
  for (int i = 1; i <= c.frames; ++i) {
    const QImage frame = reader.read();
    ASSERT_FALSE(frame.isNull()) << "frame " << i << ": " << reader.errorString().toStdString();
    EXPECT_EQ(reader.nextImageDelay(), i == c.frames ? 10 * kLastFrameDelay : 10 * kFrameDelay)
        << "frame " << i;
    const unsigned long long k = framePoint(tests, i, c.frames);
    QImage expected;
    if (c.figure) {
      expected = stoppedFigure(c.run, k);
    } else {
      const QString stopped = dir.filePath(QStringLiteral("stopped-%1.png").arg(i));
      const Ran picture =
          render(c.run + QStringList{"--stop-after", QString::number(k), "--output", stopped});
      ASSERT_EQ(picture.status, 0) << picture.err;
      expected = QImage(stopped);
    }
    ASSERT_FALSE(expected.isNull()) << "frame " << i;
    EXPECT_EQ(rgb(frame), rgb(expected))
        << "frame " << i << " of " << c.frames << " is not the run stopped after " << k << " of "
        << tests << " tests";
    if (i == c.frames && !c.figure) {
      EXPECT_EQ(rgb(frame), rgb(QImage(whole))) << "the last frame is not the whole run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AnimationFrames,
    testing::Values(
        Case{"TwoOutliers", {"--outliers", "2"}, 9},
        Case{"NoOutlierCoarse", {"--resolution", "1", "--size", "200x130"}, 40},
        Case{"AtMostOutward",
             {"--outliers", "1", "--rule", "at-most", "--rounding", "outward", "--resolution",
              "0.05", "--prior", "0:4,0.5:2.5"},
             5},
        Case{"OneFrame", {"--outliers", "2", "--resolution", "0.1"}, 1},
        // Curves appear as their boxes are accepted; the measurements are
        // drawn again over them only by the whole run.
        Case{"DataTwoOutliers", {"--view", "data", "--outliers", "2", "--resolution", "0.02"}, 8},
        Case{"DataProblem",
             {"--view", "data", "--problem", SIVIA_EXAMPLES_DIR "/exponential.json", "--resolution",
              "0.05"},
             6},
        // The caption's counts are the stopped run's, "Stopped after ..."
        // included; the last frame's are the whole run's.
        Case{"FigureTwoOutliers", {"--outliers", "2", "--resolution", "0.02"}, 6, true},
        Case{"FigureData", {"--view", "data", "--outliers", "1", "--resolution", "0.05"}, 4, true},
        // Before its first test and once the prior is decided at once.
        Case{"FigureWholePrior", {"--outliers", "0"}, 3, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A GIF frame holds at most 256 colours, exactly: the antialiased text of
// the figure PNG takes every grey, and a prior decided at once adds its
// colours, so the frames' text is drawn without antialiasing, and only
// theirs.
TEST(AnimationFigure, TextIsAntialiasedOnlyInTheFrames) {
  const QStringList run{"--outliers", "0"};
  const auto colours = [](const QImage& image) {
    QSet<QRgb> seen;
    const QImage rgb32 = rgb(image);
    for (int y = 0; y < rgb32.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
      for (int x = 0; x < rgb32.width(); ++x) {
        seen.insert(line[x]);
      }
    }
    return seen.size();
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath("figure.png");
  ASSERT_EQ(render(run + QStringList{"--figure", "--output", png}).status, 0);
  const QImage antialiased(png);
  const QImage plainText = stoppedFigure(run, 1ULL << 62);
  ASSERT_EQ(antialiased.size(), plainText.size());
  EXPECT_GT(colours(antialiased), 256);
  EXPECT_LE(colours(plainText), 16);
}

// Neither --frames nor --output is given, so this also shows that --animate works without a
// picture file.
TEST(Animation, HasTheDefaultFrameCount) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString gif = dir.filePath("run.gif");
  const Ran ran = render({"--resolution", "0.1", "--animate", gif});
  ASSERT_EQ(ran.status, 0) << ran.err;
  QImageReader reader(gif, "gif");
  EXPECT_EQ(reader.imageCount(), kDefaultFrames);
}

// The window hands over its last run's request: a stop in it must not cut
// the animation, which is of the whole run, and a count out of range is
// refused, not divided by.
TEST(Animation, IsOfTheWholeRunWhateverTheRequestStops) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString rendered = dir.filePath("rendered.gif");
  const Ran ran =
      render({"--outliers", "2", "--resolution", "0.1", "--animate", rendered, "--frames", "5"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  RunRequest request = requestFor(View::Parameters, 2);
  request.resolution = 0.1;
  request.stopAfter = 3;
  const QString written = dir.filePath("written.gif");
  {
    OutputFile file(QFile::encodeName(written).toStdString());
    ASSERT_TRUE(file.open());
    const Status written = writeAnimation(file, request, 5);
    ASSERT_TRUE(written.ok()) << written.error().message;
    ASSERT_TRUE(file.commit());
  }
  QFile a(rendered);
  QFile b(written);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_TRUE(a.readAll() == b.readAll());

  for (const int count : {0, -1, kMaxFrames + 1}) {
    OutputFile file(QFile::encodeName(dir.filePath("refused.gif")).toStdString());
    ASSERT_TRUE(file.open());
    const Status refused = writeAnimation(file, request, count);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message,
              "cannot animate " + std::to_string(count) + " frames: from 1 to 1000");
  }
}

// A command line that must be refused; message is a part of the error text, not all of it.
struct Refusal {
  const char* name;
  QStringList args;
  const char* message;
};

class AnimationRefused : public testing::TestWithParam<Refusal> {};

TEST_P(AnimationRefused, ExitsTwoWithWhatIsAccepted) {
  const Refusal& r = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList args = r.args;
  args.replaceInStrings(QStringLiteral("GIF"), dir.filePath("run.gif"));
  const Ran ran = render(args);
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_NE(ran.err.find(r.message), std::string::npos) << ran.err;
  EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "something written";
}

INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, AnimationRefused,
    testing::Values(
        Refusal{"ZeroFrames",
                {"--animate", "GIF", "--frames", "0"},
                "invalid frame count '0'; accepted: a whole number from 1 to 1000"},
        Refusal{"TooManyFrames", {"--animate", "GIF", "--frames", "1001"}, "from 1 to 1000"},
        Refusal{"NegativeFrames", {"--animate", "GIF", "--frames", "-5"}, "from 1 to 1000"},
        Refusal{"SignedFrames", {"--animate", "GIF", "--frames", "+5"}, "from 1 to 1000"},
        Refusal{"HugeFrames",
                {"--animate", "GIF", "--frames", "99999999999999999999"},
                "from 1 to 1000"},
        Refusal{"FractionalFrames", {"--animate", "GIF", "--frames", "2.5"}, "from 1 to 1000"},
        Refusal{
            "FramesAlone", {"--frames", "10", "--output", "GIF.png"}, "--frames without --animate"},
        Refusal{"StandardOutput", {"--animate", "-"}, "invalid GIF file '-'"},
        // As --output goes by its extension: no GIF data in a .png.
        Refusal{"PictureExtension", {"--animate", "GIF.png"}, "unknown animation format of '"},
        Refusal{"NoGifExtension", {"--animate", "GIF.gifs"}, "run.gif.gifs'; accepted: .gif"},
        Refusal{"FigureAlone",
                {"--figure", "--summary", "-"},
                "--figure without --output or --animate"},
        Refusal{"StopAfter", {"--stop-after", "5", "--animate", "GIF"}, "without --stop-after"},
        Refusal{
            "SameFileAsThePicture", {"--output", "GIF", "--animate", "GIF"}, "are the same file"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
