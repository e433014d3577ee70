// sivia-render --animate: the GIF's frames are the pictures of the run
// stopped after each frame's tests, and bad frame counts are refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "render/Animate.h"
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

struct Case {
  const char* name;
  QStringList run;  // besides the outputs
  int frames;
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
  // One run writes the GIF, the whole picture and the summary, so the count of tests belongs to
  // the very run the frames show.
  const Ran ran =
      render(c.run + QStringList{"--animate", gif, "--frames", QString::number(c.frames),
                                 "--output", whole, "--summary", summary});
  ASSERT_EQ(ran.status, 0) << ran.err;

  QFile json(summary);
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  // A missing key reads as 0 here, which the check below turns into a failure.
  const auto tests = static_cast<unsigned long long>(
      QJsonDocument::fromJson(json.readAll())["summary"]["tests"].toInteger());
  ASSERT_GT(tests, 0U);

  QImageReader reader(gif, "gif");
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  ASSERT_EQ(reader.imageCount(), c.frames);
  for (int i = 1; i <= c.frames; ++i) {
    // read() moves on to the next frame, so the delay has to be asked for after it, and the frames
    // taken in order.
    const QImage frame = reader.read();
    ASSERT_FALSE(frame.isNull()) << "frame " << i << ": " << reader.errorString().toStdString();
    // GIF stores delays in hundredths of a second and Qt reports milliseconds, hence the factor
    // 10. The last frame has a delay of its own.
    EXPECT_EQ(reader.nextImageDelay(), i == c.frames ? 10 * kLastFrameDelay : 10 * kFrameDelay)
        << "frame " << i;
    const unsigned long long k = framePoint(tests, i, c.frames);
    const QString stopped = dir.filePath(QStringLiteral("stopped-%1.png").arg(i));
    // The same arguments are run again and stopped after k tests: with 5 tests and 2 frames, frame
    // 1 is compared with the run stopped after 3 and frame 2 with the one stopped after 5.
    const Ran picture =
        render(c.run + QStringList{"--stop-after", QString::number(k), "--output", stopped});
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_EQ(rgb(frame), rgb(QImage(stopped)))
        << "frame " << i << " of " << c.frames << " is not the run stopped after " << k << " of "
        << tests << " tests";
    if (i == c.frames) {
      // Ties the last frame to a run that was not stopped at all, which the comparison above does
      // not do.
      EXPECT_EQ(rgb(frame), rgb(QImage(whole))) << "the last frame is not the whole run";
    }
  }
}

// The names become part of the test names, so they must be unique and free of blanks and dashes.
INSTANTIATE_TEST_SUITE_P(
    Runs, AnimationFrames,
    testing::Values(Case{"TwoOutliers", {"--outliers", "2"}, 9},
                    Case{"NoOutlierCoarse", {"--resolution", "1", "--size", "200x130"}, 40},
                    Case{"AtMostOutward",
                         {"--outliers", "1", "--rule", "at-most", "--rounding", "outward",
                          "--resolution", "0.05", "--prior", "0:4,0.5:2.5"},
                         5},
                    Case{"OneFrame", {"--outliers", "2", "--resolution", "0.1"}, 1}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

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
  // Replaces GIF wherever it occurs in an argument, so "GIF.png" becomes run.gif.png in the
  // temporary folder. The match is case-sensitive and leaves the options themselves alone.
  args.replaceInStrings(QStringLiteral("GIF"), dir.filePath("run.gif"));
  const Ran ran = render(args);
  EXPECT_EQ(ran.status, 2) << ran.err;
  EXPECT_NE(ran.err.find(r.message), std::string::npos) << ran.err;
  // A refusal has to come before the GIF is created, so no file may be left behind.
  EXPECT_FALSE(QFile::exists(dir.filePath("run.gif")));
}

// The bounds 1 to 1000 are tried just outside on both sides. The count in HugeFrames does not fit
// 64 bits, so it must be refused and not wrapped into the range.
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
        Refusal{"DataView", {"--view", "data", "--animate", "GIF"}, "--view parameters"},
        Refusal{"Figure",
                {"--figure", "--output", "GIF.png", "--animate", "GIF"},
                "--animate with --figure"},
        Refusal{"StopAfter", {"--stop-after", "5", "--animate", "GIF"}, "without --stop-after"},
        Refusal{
            "SameFileAsThePicture", {"--output", "GIF", "--animate", "GIF"}, "are the same file"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
