#pragma once

#include <cstddef>
#include <string>

#include "platform/Canvas.h"

// Where the lines go when not into a string: a sink that keeps the reason
// of its own failures.
class TraceSink {
 public:
  // All of the bytes, or false.
  virtual bool write(const char* data, std::size_t size) = 0;

 protected:
  TraceSink() = default;
  TraceSink(const TraceSink&) = default;
  TraceSink& operator=(const TraceSink&) = default;
  ~TraceSink() = default;
};

// Writes one text line per canvas access, in order:
//   Brush.Color 0xFFFFFF | Brush.Style 0 | Pen.Color 0x808080 | Pen.Style 0 |
//   Pen.Width 1 | Rectangle X1 Y1 X2 Y2 | Ellipse X1 Y1 X2 Y2 | MoveTo X Y |
//   LineTo X Y
// Colours as 0x and six upper-case hex digits, everything else decimal.
// Output is buffered; flush() or destruction writes what is pending.
class TraceCanvas final : public TCanvas {
 public:
  // Appends to out.
  explicit TraceCanvas(std::string& out);
  // Writes to out; check ok() after flush().
  explicit TraceCanvas(TraceSink& out);
  ~TraceCanvas() override;

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

  void flush();
  // False once a write to the sink has failed.
  [[nodiscard]] bool ok() const noexcept { return ok_; }

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override;

 private:
  // Room for the longest line (a Rectangle with four INT_MIN).
  static constexpr std::size_t kLineRoom = 64;

  // Where the next line goes; drains the buffer first when it is nearly full.
  char* lineStart();
  void lineEnd(const char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_); }
  void drain();

  std::string* string_ = nullptr;
  TraceSink* sink_ = nullptr;
  bool ok_ = true;
  char buffer_[1 << 16];
  std::size_t used_ = 0;
};
