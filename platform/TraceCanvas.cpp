#include "platform/TraceCanvas.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// "00" "01" ... "99": two digits per division keeps the hot loop short.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Fixed-size copies compile to a store or two instead of a memcpy call.
template <std::size_t N>
char* putText(char* out, const char (&text)[N]) noexcept {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

int decimalDigits(std::uint32_t v) noexcept {
  int n = 1;
  while (v >= 10000) {
    v /= 10000;
    n += 4;
  }
  return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

char* putInt(char* out, std::int32_t value) noexcept {
  // Through unsigned so that INT_MIN negates without overflow.
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char* const end = out + decimalDigits(magnitude);
  char* p = end;
  while (magnitude >= 100) {
    const std::uint32_t pair = magnitude % 100;
    magnitude /= 100;
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * pair], 2);
  }
  if (magnitude >= 10) {
    std::memcpy(p - 2, &kDigitPairs[2 * magnitude], 2);
  } else {
    p[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

// "00" "01" ... "FF".
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = kHex[i >> 4];
    pairs[2 * i + 1] = kHex[i & 0xFu];
  }
  return pairs;
}();

// The low 24 bits, as 0x and six upper-case hex digits.
char* putColor(char* out, TColor color) noexcept {
  const auto c = static_cast<std::uint32_t>(color);
  out[0] = '0';
  out[1] = 'x';
  std::memcpy(out + 2, &kHexPairs[2 * ((c >> 16) & 0xFFu)], 2);
  std::memcpy(out + 4, &kHexPairs[2 * ((c >> 8) & 0xFFu)], 2);
  std::memcpy(out + 6, &kHexPairs[2 * (c & 0xFFu)], 2);
  return out + 8;
}

template <std::size_t N>
char* putFour(char* out, const char (&name)[N], int a, int b, int c, int d) noexcept {
  out = putInt(putText(out, name), a);
  *out++ = ' ';
  out = putInt(out, b);
  *out++ = ' ';
  out = putInt(out, c);
  *out++ = ' ';
  out = putInt(out, d);
  *out++ = '\n';
  return out;
}

template <std::size_t N>
char* putTwo(char* out, const char (&name)[N], int a, int b) noexcept {
  out = putInt(putText(out, name), a);
  *out++ = ' ';
  out = putInt(out, b);
  *out++ = '\n';
  return out;
}

}  // namespace

TraceCanvas::TraceCanvas(std::string& out) : string_(&out) {}

TraceCanvas::TraceCanvas(std::FILE* out) : file_(out) {}

TraceCanvas::TraceCanvas(TraceSink& out) : sink_(&out) {}

TraceCanvas::~TraceCanvas() {
  flush();
}

char* TraceCanvas::lineStart() {
  if (used_ > sizeof buffer_ - kLineRoom) {
    drain();
  }
  return buffer_ + used_;
}

void TraceCanvas::drain() {
  if (used_ == 0) {
    return;
  }
  if (string_ != nullptr) {
    string_->append(buffer_, used_);
  } else if (ok_) {
    // After a failure the rest is dropped: the output is incomplete anyway.
    if (sink_ != nullptr) {
      ok_ = sink_->write(buffer_, used_);
    } else if (file_ != nullptr) {
      errno = 0;
      if (std::fwrite(buffer_, 1, used_, file_) != used_) {
        ok_ = false;
        error_ = errno != 0 ? errno : EIO;
      }
    }
  }
  used_ = 0;
}

void TraceCanvas::flush() {
  drain();
  errno = 0;
  if (file_ != nullptr && ok_ && std::fflush(file_) != 0) {
    ok_ = false;
    error_ = errno != 0 ? errno : EIO;
  }
}

void TraceCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  lineEnd(putFour(lineStart(), "Rectangle ", x1, y1, x2, y2));
}

void TraceCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  lineEnd(putFour(lineStart(), "Ellipse ", x1, y1, x2, y2));
}

void TraceCanvas::MoveTo(int x, int y) {
  lineEnd(putTwo(lineStart(), "MoveTo ", x, y));
}

void TraceCanvas::LineTo(int x, int y) {
  lineEnd(putTwo(lineStart(), "LineTo ", x, y));
}

void TraceCanvas::propertyWritten(CanvasProperty property, std::int32_t value) {
  char* out = lineStart();
  switch (property) {
    case CanvasProperty::BrushColor:
      out = putColor(putText(out, "Brush.Color "), value);
      break;
    case CanvasProperty::BrushStyle:
      out = putInt(putText(out, "Brush.Style "), value);
      break;
    case CanvasProperty::PenColor:
      out = putColor(putText(out, "Pen.Color "), value);
      break;
    case CanvasProperty::PenStyle:
      out = putInt(putText(out, "Pen.Style "), value);
      break;
    case CanvasProperty::PenWidth:
      out = putInt(putText(out, "Pen.Width "), value);
      break;
  }
  *out++ = '\n';
  lineEnd(out);
}
