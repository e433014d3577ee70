#include "platform/TraceCanvas.h"

#include <array>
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

char* putText(char* out, std::string_view text) noexcept {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* putInt(char* out, std::int32_t value) noexcept {
  // Through unsigned so that INT_MIN negates without overflow.
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  char* first = digits + sizeof digits;
  while (magnitude >= 100) {
    const std::uint32_t pair = magnitude % 100;
    magnitude /= 100;
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * pair], 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * magnitude], 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return out + count;
}

char* putColor(char* out, TColor color) noexcept {
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto rgb = static_cast<std::uint32_t>(color) & 0xFFFFFFu;
  *out++ = '0';
  *out++ = 'x';
  for (int shift = 20; shift >= 0; shift -= 4) {
    *out++ = kHex[(rgb >> shift) & 0xFu];
  }
  return out;
}

}  // namespace

TraceCanvas::TraceCanvas(std::string& out) : TCanvas(true), string_(&out) {}

TraceCanvas::TraceCanvas(std::FILE* out) : TCanvas(true), file_(out) {}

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
  } else if (file_ != nullptr && ok_) {
    // After a failure the rest is dropped: the file is incomplete anyway.
    if (std::fwrite(buffer_, 1, used_, file_) != used_) {
      ok_ = false;
    }
  }
  used_ = 0;
}

void TraceCanvas::flush() {
  drain();
  if (file_ != nullptr && ok_ && std::fflush(file_) != 0) {
    ok_ = false;
  }
}

void TraceCanvas::fourInts(std::string_view name, int a, int b, int c, int d) {
  char* out = putText(lineStart(), name);
  out = putInt(out, a);
  *out++ = ' ';
  out = putInt(out, b);
  *out++ = ' ';
  out = putInt(out, c);
  *out++ = ' ';
  out = putInt(out, d);
  *out++ = '\n';
  lineEnd(out);
}

void TraceCanvas::twoInts(std::string_view name, int a, int b) {
  char* out = putText(lineStart(), name);
  out = putInt(out, a);
  *out++ = ' ';
  out = putInt(out, b);
  *out++ = '\n';
  lineEnd(out);
}

void TraceCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  fourInts("Rectangle ", x1, y1, x2, y2);
}

void TraceCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  fourInts("Ellipse ", x1, y1, x2, y2);
}

void TraceCanvas::MoveTo(int x, int y) {
  twoInts("MoveTo ", x, y);
}

void TraceCanvas::LineTo(int x, int y) {
  twoInts("LineTo ", x, y);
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
