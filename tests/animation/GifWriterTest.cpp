#include "animation/GifWriter.h"

#include <gif_lib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Colors.h"
#include "platform/RasterCanvas.h"
#include "support/Images.h"

namespace {

struct Frame {
  QImage image;
  int delay = 0;  // centiseconds
};

// A picture like the parameter view's: the face colour, then boxes in the
// view's colours painted one call at a time.
QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(toQRgb(clBtnFace));
  return image;
}

void paintBox(QImage& image, QRect r, TColor pen, TColor brush) {
  RasterCanvas canvas(image);
  canvas.Pen.setColor(pen);
  canvas.Brush.setColor(brush);
  canvas.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  image = canvas.image();
}

// Frames that exercise each way a frame differs from the one before: a
// box added, a frame equal to the one before, a colour first seen late, a
// change back to a colour of two frames ago, a change in one corner pixel,
// and the last frame held as a caller holds the whole run.
std::vector<Frame> buildingUp() {
  std::vector<Frame> frames;
  QImage image = blank(96, 64);
  frames.push_back({image, 10});
  paintBox(image, QRect(10, 10, 30, 20), clBlack, clGray);
  frames.push_back({image, 10});
  frames.push_back({image, 7});  // unchanged
  paintBox(image, QRect(50, 30, 20, 20), clWhite, clSilver);
  frames.push_back({image, 10});
  paintBox(image, QRect(0, 0, 96, 64), clPurple, clRed);  // the whole prior
  frames.push_back({image, 10});
  paintBox(image, QRect(12, 12, 10, 10), clOlive, clBlue);  // colours first seen here
  frames.push_back({image, 10});
  image.setPixel(95, 63, toQRgb(clBtnFace));  // one pixel back to the first colour
  frames.push_back({image, 0});
  frames.push_back({image, 300});
  return frames;
}

// Every colour of a byte's worth and one more, when extra: 256 or 257.
QImage manyColours(bool extra) {
  QImage image(32, 9, QImage::Format_RGB32);
  image.fill(qRgb(0, 255, 0));  // the first of the colours
  for (int i = 0; i < 256; ++i) {
    image.setPixel(i % 32, i / 32, qRgb(i, 255 - i, (i * 7) % 256));
  }
  if (extra) {
    image.setPixel(0, 8, qRgb(1, 2, 3));
  }
  return image;
}

class Scratch {
 public:
  Scratch() { EXPECT_TRUE(dir_.isValid()); }
  [[nodiscard]] std::string path(const char* name) const {
    return dir_.filePath(QString::fromUtf8(name)).toStdString();
  }

 private:
  QTemporaryDir dir_;
};

// Writes frames to path; "" or the first error.
std::string writeGif(const std::string& path, const std::vector<Frame>& frames,
                     GifWriter::Options options = {}) {
  OutputFile file(path);
  if (!file.open()) {
    return file.errorMessage();
  }
  GifWriter gif(file, options);
  for (const Frame& f : frames) {
    if (const Status added = gif.addFrame(f.image, f.delay); !added.ok()) {
      return added.error().message;
    }
  }
  if (const Status finished = gif.finish(); !finished.ok()) {
    return finished.error().message;
  }
  return file.commit() ? "" : file.errorMessage();
}

// What giflib reads back, frame by frame, as stored.
struct Stored {
  int width = 0;
  int height = 0;
  QRect area;
  GraphicsControlBlock control{};
};

struct Slurped {
  std::vector<Stored> frames;
  bool loopsForever = false;
  std::string version;
};

Slurped slurp(const std::string& path) {
  Slurped result;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return result;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    Stored stored;
    stored.width = gif->SWidth;
    stored.height = gif->SHeight;
    stored.area = QRect(image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width,
                        image.ImageDesc.Height);
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &stored.control), GIF_OK) << "frame " << i;
    // The loop extension comes with the first frame: its application
    // name, then the sub-block 1, count 0 (low byte first).
    for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& name = image.ExtensionBlocks[e];
      const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
      if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
          std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 &&
          data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1 &&
          data.Bytes[1] == 0 && data.Bytes[2] == 0) {
        result.loopsForever = i == 0;
      }
    }
    result.frames.push_back(stored);
  }
  DGifCloseFile(gif, &error);
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  result.version = file.read(6).toStdString();
  return result;
}

class GifWriterRoundTrip : public testing::TestWithParam<bool> {};

// Qt's reader composes each stored rectangle over the frame before: every
// frame it gives back is the picture handed in, pixel for pixel, with its
// delay; giflib sees the loop, the disposal and the rectangles.
TEST_P(GifWriterRoundTrip, FramesDecodeToThePicturesHandedIn) {
  const Scratch scratch;
  const std::string path = scratch.path("run.gif");
  const std::vector<Frame> frames = buildingUp();
  ASSERT_EQ(writeGif(path, frames, {.transparentUnchanged = GetParam()}), "");

  ASSERT_TRUE(QImageReader::supportedImageFormats().contains("gif"))
      << "Qt's GIF plugin (qt6-base) is not installed";
  QImageReader reader(QString::fromStdString(path), "gif");
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  EXPECT_EQ(reader.imageCount(), static_cast<int>(frames.size()));
  EXPECT_EQ(reader.loopCount(), -1);  // forever
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    QImage decoded;
    ASSERT_TRUE(reader.read(&decoded)) << reader.errorString().toStdString();
    EXPECT_EQ(pixelDifference(decoded.convertToFormat(QImage::Format_RGB32), frames[i].image), "");
    // In milliseconds, how long the frame just read is shown; Qt shows a
    // frame without delay for 100 ms, as browsers do.
    if (frames[i].delay > 0) {
      EXPECT_EQ(reader.nextImageDelay(), frames[i].delay * 10);
    }
  }
  EXPECT_FALSE(reader.canRead());

  const Slurped stored = slurp(path);
  EXPECT_EQ(stored.version, "GIF89a");
  EXPECT_TRUE(stored.loopsForever);
  ASSERT_EQ(stored.frames.size(), frames.size());
  const QRect whole = frames[0].image.rect();
  const std::vector<QRect> areas = {whole,
                                    QRect(10, 10, 30, 20),
                                    QRect(0, 0, 1, 1),  // unchanged
                                    QRect(50, 30, 20, 20),
                                    whole,
                                    QRect(12, 12, 10, 10),
                                    QRect(95, 63, 1, 1),
                                    QRect(0, 0, 1, 1)};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(stored.frames[i].width, 96);
    EXPECT_EQ(stored.frames[i].height, 64);
    EXPECT_EQ(stored.frames[i].area, areas[i]);
    EXPECT_EQ(stored.frames[i].control.DelayTime, frames[i].delay);
    EXPECT_EQ(stored.frames[i].control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(stored.frames[i].control.TransparentColor != NO_TRANSPARENT_COLOR,
              GetParam() && i > 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Transparency, GifWriterRoundTrip, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnchangedTransparent" : "Opaque";
                         });

// A full palette leaves no spare index: the frames after it are opaque,
// still exact.
TEST(GifWriter, TwoHundredFiftySixColoursStayExact) {
  const Scratch scratch;
  const std::string path = scratch.path("full.gif");
  QImage second = manyColours(false);
  second.setPixel(5, 8, qRgb(0, 255, 0));  // a colour of the first frame
  const std::vector<Frame> frames = {{manyColours(false), 5}, {second, 5}};
  ASSERT_EQ(writeGif(path, frames), "");
  QImageReader reader(QString::fromStdString(path), "gif");
  for (const Frame& f : frames) {
    QImage decoded;
    ASSERT_TRUE(reader.read(&decoded)) << reader.errorString().toStdString();
    EXPECT_EQ(pixelDifference(decoded.convertToFormat(QImage::Format_RGB32), f.image), "");
  }
  const Slurped stored = slurp(path);
  ASSERT_EQ(stored.frames.size(), 2U);
  EXPECT_EQ(stored.frames[1].control.TransparentColor, NO_TRANSPARENT_COLOR);
}

// Frames the writer refuses, with what it says; nothing is committed.
TEST(GifWriter, RefusesWhatAGifCannotHoldExactly) {
  const QImage small = blank(8, 8);
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    const char* message;
  };
  QImage later = blank(8, 8);
  later.setPixel(1, 1, qRgb(1, 2, 3));
  QImage manyLater = manyColours(false);
  manyLater.setPixel(31, 8, qRgb(1, 2, 4));
  const std::vector<Case> cases = {
      {"257 colours in one frame",
       {{manyColours(true), 5}},
       "frame 1: the animation has more than 256 colours"},
      {"the 257th colour in a later frame",
       {{manyColours(false), 5}, {manyLater, 5}},
       "frame 2: the animation has more than 256 colours"},
      {"a larger frame", {{small, 5}, {blank(9, 8), 5}}, "frame 2 is 9x8, the animation 8x8"},
      {"a smaller frame",
       {{small, 5}, {later, 5}, {blank(8, 7), 5}},
       "frame 3 is 8x7, the animation 8x8"},
      {"an empty frame", {{QImage(), 5}}, "frame 1: a GIF frame is 1 to 65535 pixels"},
      {"a negative delay",
       {{small, -1}},
       "frame 1: a delay of -1 centiseconds is outside 0 to 65535"},
      {"too long a delay", {{small, 5}, {small, 65536}}, "frame 2: a delay of 65536 centiseconds"},
      {"no frame", {}, "an animation needs at least one frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scratch scratch;
    const std::string path = scratch.path("refused.gif");
    const std::string error = writeGif(path, c.frames);
    EXPECT_EQ(error.rfind(c.message, 0), 0U) << error;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
  }
}

// After a failure, and after finish(), no frame is taken.
TEST(GifWriter, StaysFailedAndFinished) {
  const Scratch scratch;
  OutputFile file(scratch.path("a.gif"));
  ASSERT_TRUE(file.open());
  GifWriter gif(file);
  ASSERT_TRUE(gif.addFrame(blank(4, 4), 1).ok());
  const Status first = gif.addFrame(blank(5, 4), 1);
  ASSERT_FALSE(first.ok());
  const Status again = gif.addFrame(blank(4, 4), 1);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message, first.error().message);
  const Status finished = gif.finish();
  ASSERT_FALSE(finished.ok());
  EXPECT_EQ(finished.error().message, first.error().message);

  OutputFile other(scratch.path("b.gif"));
  ASSERT_TRUE(other.open());
  GifWriter done(other);
  ASSERT_TRUE(done.addFrame(blank(4, 4), 1).ok());
  ASSERT_TRUE(done.finish().ok());
  const Status late = done.addFrame(blank(4, 4), 1);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().message, "the animation is already finished");
}

// Noise in 200 colours: far more bytes than the file buffers.
QImage noise() {
  std::mt19937 random(7);
  QImage image(400, 400, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, qRgb(static_cast<int>(random() % 200), 0, 0));
    }
  }
  return image;
}

// A write that fails mid-stream fails the file and gives the file's own
// message, with its errno, as every output says it.
void expectTheFilesFailure(OutputFile& file, int error) {
  GifWriter gif(file);
  const Status added = gif.addFrame(noise(), 5);
  ASSERT_FALSE(added.ok());
  EXPECT_EQ(file.error(), error);
  EXPECT_EQ(added.error().message, file.errorMessage());
  EXPECT_NE(added.error().message.find(std::strerror(error)), std::string::npos)
      << added.error().message;
  EXPECT_FALSE(gif.finish().ok());
  EXPECT_FALSE(file.commit());
}

// A device that takes no byte.
TEST(GifWriter, AFailedWriteKeepsTheFilesError) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mknod needs root";
  }
  const Scratch scratch;
  const std::string full = scratch.path("full");
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)), 0) << std::strerror(errno);
  OutputFile file(full);
  ASSERT_TRUE(file.open()) << file.errorMessage();
  expectTheFilesFailure(file, ENOSPC);
}

// Standard output a pipe nobody reads: named as the file names it, for any
// user.
TEST(GifWriter, ABrokenStandardOutputIsNamedAsTheFileNamesIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // The write fails with EPIPE instead of ending the test.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
  {
    OutputFile file("-", fds[1]);
    ASSERT_TRUE(file.open()) << file.errorMessage();
    expectTheFilesFailure(file, EPIPE);
    EXPECT_EQ(file.errorMessage().rfind("cannot write standard output: ", 0), 0U)
        << file.errorMessage();
  }
  ::sigaction(SIGPIPE, &before, nullptr);
  ::close(fds[1]);
}

}  // namespace
