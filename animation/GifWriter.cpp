/*
 * Turns a sequence of pictures into a looping GIF stream through giflib, with each colour kept
 * exact. add checks a frame, finds the rectangle that changed since previous_ and enters that
 * rectangle's colours in palette_; for the first frame start then writes the header and the global
 * table, and putFrame writes the frame itself. close ends the stream. palette_ grows in order of
 * first use and is never reordered, so an index given out once stays right for later frames. The
 * first message in error_ stops all further frames.
 */
#include "animation/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>
#include <utility>

namespace {

// Format_RGB32 keeps 0xFF in the top byte; masking it off leaves 0x00RRGGBB, the form of the
// palette's entries.
constexpr std::uint32_t kRgbMask = 0x00FFFFFF;
constexpr int kMaxColours = 256;

// The smallest table a GIF allows that holds n entries: a power of two, at
// least 2.
int tableSize(int n) noexcept {
  // One colour gives 2, 5 give 8, and 256 stay 256.
  return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(n, 2))));
}

const std::uint32_t* row(const QImage& image, int y) noexcept {
  // Holds only for 32-bit formats, which is why add converts each frame to RGB32 before it gets
  // here.
  return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// The rectangle of the pixels that differ between two pictures of one size;
// empty when they are equal.
QRect changedArea(const QImage& before, const QImage& after) {
  // left starts at width and right at -1, so the first line with a difference sets both. Pixels
  // differing at (3, 2) and (7, 5) alone give left 3, top 2, right 7 and bottom 5, a rectangle 5
  // wide and 4 high.
  const int width = after.width();
  int top = -1;
  int bottom = -1;
  int left = width;
  int right = -1;
  for (int y = 0; y < after.height(); ++y) {
    const std::uint32_t* a = row(before, y);
    const std::uint32_t* b = row(after, y);
    int x = 0;
    while (x < width && ((a[x] ^ b[x]) & kRgbMask) == 0) {
      ++x;
    }
    if (x == width) {
      continue;
    }
    if (top < 0) {
      top = y;
    }
    bottom = y;
    left = std::min(left, x);
    int last = width - 1;
    // Needs no bounds check: pixel x differs, so the scan from the right stops there at the
    // latest.
    while (((a[last] ^ b[last]) & kRgbMask) == 0) {
      --last;
    }
    right = std::max(right, last);
  }
  if (top < 0) {
    return {};
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const noexcept { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour table of size entries: the palette, then black.
ColourMap colourMap(const std::vector<std::uint32_t>& palette, std::size_t colours, int size) {
  std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours; ++i) {
    entries[i] = {static_cast<GifByteType>(palette[i] >> 16),
                  static_cast<GifByteType>(palette[i] >> 8), static_cast<GifByteType>(palette[i])};
  }
  // GifMakeMapObject copies the entries, so the vector may go. It returns null when size is not a
  // power of two or memory runs out, and the callers test for that.
  return ColourMap(GifMakeMapObject(size, entries.data()));
}

}  // namespace

struct GifWriter::Encoder {
  GifFileType* gif = nullptr;
  std::unordered_map<std::uint32_t, int> indices;
  std::vector<GifPixelType> line;

  ~Encoder() {
    if (gif != nullptr) {
      // An animation left unfinished: nothing more reaches the file.
      gif->UserData = nullptr;
      // The write callback set in start refuses bytes once UserData is null, so closing here frees
      // giflib's state without adding a trailer to the file.
      int error = 0;
      (void)EGifCloseFile(gif, &error);
    }
  }
};

GifWriter::GifWriter(OutputFile& file) : GifWriter(file, Options{}) {}

GifWriter::GifWriter(OutputFile& file, Options options)
    : file_(file), options_(options), encoder_(std::make_unique<Encoder>()) {}

GifWriter::~GifWriter() = default;

bool GifWriter::fail(std::string message) {
  if (error_.empty()) {
    error_ = std::move(message);
  }
  return false;
}

bool GifWriter::failFile(const char* reason) {
  // The file knows why its write failed, and says it as every output does;
  // giflib knows only that one did.
  file_.failBecause(reason);
  return fail(file_.errorMessage());
}

bool GifWriter::failWrite(int gifError) {
  const char* reason = GifErrorString(gifError);
  return failFile(reason != nullptr ? reason : "GIF error");
}

int GifWriter::indexOf(std::uint32_t rgb) {
  // Neighbouring pixels often share a colour, so the last answer is kept to skip the hash lookup.
  // lastIndex_ is -1 until there is one, which keeps black, 0, from matching the initial lastRgb_.
  if (rgb == lastRgb_ && lastIndex_ >= 0) {
    return lastIndex_;
  }
  auto [it, added] = encoder_->indices.try_emplace(rgb, static_cast<int>(palette_.size()));
  if (added) {
    if (palette_.size() == kMaxColours) {
      // Takes the entry out again so that the map and palette_ stay in step; a later lookup would
      // otherwise return 256, which no GIF index can hold.
      encoder_->indices.erase(it);
      return -1;
    }
    palette_.push_back(rgb);
  }
  lastRgb_ = rgb;
  lastIndex_ = it->second;
  return lastIndex_;
}

bool GifWriter::start(const QImage& first) {
  int error = 0;
  encoder_->gif = EGifOpen(
      &file_,
      [](GifFileType* gif, const GifByteType* bytes, int size) -> int {
        // UserData is the OutputFile handed to EGifOpen, or null once Encoder's destructor has cut
        // it off. A count other than size tells giflib that the write failed.
        auto* file = static_cast<OutputFile*>(gif->UserData);
        return file != nullptr && size > 0 && file->write(bytes, static_cast<std::size_t>(size))
                   ? size
                   : 0;
      },
      &error);
  if (encoder_->gif == nullptr) {
    return failWrite(error);
  }
  // The frame delays and the transparency need GIF89a.
  EGifSetGifVersion(encoder_->gif, true);
  globalColours_ = palette_.size();
  // Leaves room for a transparent index: 3 colours and a spare fit a table of 4, while 4 colours
  // and a spare need 8. With 256 colours there is no room, and the later frames are written
  // without transparency.
  const bool spare = options_.transparentUnchanged && globalColours_ < kMaxColours;
  globalTableSize_ = tableSize(static_cast<int>(globalColours_) + (spare ? 1 : 0));
  const ColourMap global = colourMap(palette_, globalColours_, globalTableSize_);
  if (!global) {
    return failFile("out of memory");
  }
  if (EGifPutScreenDesc(encoder_->gif, first.width(), first.height(), global->BitsPerPixel, 0,
                        global.get()) == GIF_ERROR) {
    return failWrite(encoder_->gif->Error);
  }
  // Loop forever: the NETSCAPE2.0 application extension, count 0.
  static constexpr std::array<GifByteType, 11> kApplication = {'N', 'E', 'T', 'S', 'C', 'A',
                                                               'P', 'E', '2', '.', '0'};
  static constexpr std::array<GifByteType, 3> kLoopForever = {1, 0, 0};
  if (EGifPutExtensionLeader(encoder_->gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(encoder_->gif, kApplication.size(), kApplication.data()) == GIF_ERROR ||
      EGifPutExtensionBlock(encoder_->gif, kLoopForever.size(), kLoopForever.data()) == GIF_ERROR ||
      EGifPutExtensionTrailer(encoder_->gif) == GIF_ERROR) {
    return failWrite(encoder_->gif->Error);
  }
  return true;
}

bool GifWriter::putFrame(const QImage& frame, QRect area, int delay) {
  const bool first = frames_ == 0;
  const int colours = static_cast<int>(palette_.size());
  const bool transparent = !first && options_.transparentUnchanged && colours < kMaxColours;
  // The global table serves while no colour has been added since it was
  // written and it has a spare entry for the transparent index.
  const bool global = static_cast<std::size_t>(colours) == globalColours_ &&
                      (!transparent || colours < globalTableSize_);
  ColourMap local;
  if (!global) {
    local = colourMap(palette_, palette_.size(), tableSize(colours + (transparent ? 1 : 0)));
    if (!local) {
      return failFile("out of memory");
    }
  }
  // The first index past the palette, so it cannot stand for a real colour; the table was sized to
  // include it.
  const int transparentIndex = colours;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = transparent ? transparentIndex : NO_TRANSPARENT_COLOR;
  std::array<GifByteType, 4> extension{};
  EGifGCBToExtension(&control, extension.data());
  if (EGifPutExtension(encoder_->gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) ==
          GIF_ERROR ||
      EGifPutImageDesc(encoder_->gif, area.left(), area.top(), area.width(), area.height(), false,
                       local.get()) == GIF_ERROR) {
    return failWrite(encoder_->gif->Error);
  }
  std::vector<GifPixelType>& line = encoder_->line;
  line.resize(static_cast<std::size_t>(area.width()));
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const std::uint32_t* now = row(frame, y) + area.left();
    const std::uint32_t* before = first ? nullptr : row(previous_, y) + area.left();
    for (int x = 0; x < area.width(); ++x) {
      const std::uint32_t rgb = now[x] & kRgbMask;
      // before is null on the first frame, but transparent is false then, so it is not read. add
      // has already entered each colour of the area, so indexOf cannot return -1 here.
      line[static_cast<std::size_t>(x)] = transparent && (before[x] & kRgbMask) == rgb
                                              ? static_cast<GifPixelType>(transparentIndex)
                                              : static_cast<GifPixelType>(indexOf(rgb));
    }
    if (EGifPutLine(encoder_->gif, line.data(), area.width()) == GIF_ERROR) {
      return failWrite(encoder_->gif->Error);
    }
  }
  return true;
}

bool GifWriter::add(const QImage& frame, int delayCentiseconds) {
  if (!error_.empty()) {
    return false;
  }
  if (finished_) {
    return fail("the animation is already finished");
  }
  if (delayCentiseconds < 0 || delayCentiseconds > kMaxDelay) {
    return fail("frame " + std::to_string(frames_ + 1) + ": a delay of " +
                std::to_string(delayCentiseconds) + " centiseconds is outside 0 to " +
                std::to_string(kMaxDelay));
  }
  if (frame.isNull() || frame.width() <= 0 || frame.height() <= 0 || frame.width() > 65535 ||
      frame.height() > 65535) {
    return fail("frame " + std::to_string(frames_ + 1) +
                ": a GIF frame is 1 to 65535 pixels wide and high");
  }
  if (frames_ > 0 && frame.size() != previous_.size()) {
    const auto size = [](QSize s) {
      return std::to_string(s.width()) + "x" + std::to_string(s.height());
    };
    return fail("frame " + std::to_string(frames_ + 1) + " is " + size(frame.size()) +
                ", the animation " + size(previous_.size()));
  }
  const QImage rgb =
      frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);

  // The first frame covers the whole picture, as there is nothing under it yet.
  QRect area = frames_ == 0 ? rgb.rect() : changedArea(previous_, rgb);
  // A frame like the one before still takes its place and its delay: one
  // pixel, transparent or its own colour.
  if (area.isEmpty()) {
    area = QRect(0, 0, 1, 1);
  }
  // Every colour the frame writes gets its entry before the table is chosen.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const std::uint32_t* now = row(rgb, y);
    for (int x = area.left(); x <= area.right(); ++x) {
      // Unchanged pixels have their entries from earlier frames, so only new colours lengthen the
      // palette.
      if (indexOf(now[x] & kRgbMask) < 0) {
        return fail("frame " + std::to_string(frames_ + 1) +
                    ": the animation has more than 256 colours, more than a GIF holds exactly");
      }
    }
  }
  // Started only now that palette_ holds the first frame's colours, for they become the global
  // table.
  if (frames_ == 0 && !start(rgb)) {
    return false;
  }
  if (!putFrame(rgb, area, delayCentiseconds)) {
    return false;
  }
  // Replaced only after the frame is written, because the next frame's changes are measured
  // against what the stream shows by then.
  previous_ = rgb;
  ++frames_;
  return true;
}

bool GifWriter::close() {
  if (!error_.empty()) {
    return false;
  }
  if (finished_) {
    return true;
  }
  if (frames_ == 0) {
    return fail("an animation needs at least one frame");
  }
  finished_ = true;
  int error = 0;
  // Taken out of the encoder before closing, so that its destructor cannot close the same handle
  // again.
  GifFileType* gif = std::exchange(encoder_->gif, nullptr);
  // giflib does not report a failed write of the trailer: the file does.
  if (EGifCloseFile(gif, &error) == GIF_ERROR || file_.error() != 0) {
    return failWrite(error);
  }
  previous_ = QImage();
  return true;
}

Status GifWriter::addFrame(const QImage& frame, int delayCentiseconds) {
  return outcome(add(frame, delayCentiseconds));
}

Status GifWriter::finish() {
  return outcome(close());
}

Status GifWriter::outcome(bool ok) const {
  return ok ? Status() : Status(Error{error_});
}
