#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/OutputFile.h"
#include "platform/Result.h"

// An animated GIF that loops forever, written frame by frame into an
// OutputFile, so that only the previous frame is kept in memory.
//
// The palette is exact: every colour the frames use gets its own entry, so
// each frame decodes to the very pixels handed in. Past 256 colours the
// animation fails rather than dither. After the first, a frame is written as
// the rectangle that bounds its changes, drawn over the previous frame ("do
// not dispose"), with the unchanged pixels inside it transparent when that is
// chosen: long runs of one index compress well.
class GifWriter {
 public:
  struct Options {
    // Unchanged pixels inside a frame's rectangle as the transparent index.
    bool transparentUnchanged = true;
  };

  // The file must be open; the caller finishes or commits it after finish().
  explicit GifWriter(OutputFile& file);
  GifWriter(OutputFile& file, Options options);
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  // The next frame, shown for delay centiseconds (0 to 65535). Every frame
  // has the size of the first, which must not be empty; any format is taken
  // as its opaque RGB. Else why the frame cannot be written: for a failed
  // write (or no memory to encode), the file fails too and the reason is its
  // "cannot write 'PATH': REASON". After a failure every call fails alike.
  [[nodiscard]] Status addFrame(const QImage& frame, int delayCentiseconds);
  // Ends the stream. Fails without any frame, or when the last bytes could
  // not be written.
  [[nodiscard]] Status finish();

  [[nodiscard]] int frames() const noexcept { return frames_; }

  // The largest delay a GIF can hold, in centiseconds.
  static constexpr int kMaxDelay = 65535;

 private:
  struct Encoder;

  bool add(const QImage& frame, int delayCentiseconds);
  bool close();
  [[nodiscard]] Status outcome(bool ok) const;
  bool fail(std::string message);
  // Fails the file for reason, and the animation with the file's message.
  bool failFile(const char* reason);
  bool failWrite(int gifError);
  bool start(const QImage& first);
  bool putFrame(const QImage& frame, QRect area, int delay);
  // The palette index of rgb, adding it if new; -1 past 256 colours.
  int indexOf(std::uint32_t rgb);

  OutputFile& file_;
  Options options_;
  std::unique_ptr<Encoder> encoder_;
  QImage previous_;
  std::vector<std::uint32_t> palette_;  // 0x00RRGGBB, in order of appearance
  std::size_t globalColours_ = 0;       // entries of the palette the global table holds
  int globalTableSize_ = 0;
  std::uint32_t lastRgb_ = 0;
  int lastIndex_ = -1;
  int frames_ = 0;
  bool finished_ = false;
  std::string error_;
};
