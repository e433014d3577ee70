/*
 * Turns canvas calls into text lines built in place in a fixed buffer. Each call takes its write
 * position from lineStart, puts the name, numbers and newline there, and hands the end to lineEnd,
 * which advances used_. drain empties the buffer into the string or the sink, whichever the
 * constructor set.
 */
#include "platform/TraceCanvas.h"

#include <cstdint>
#include <cstring>

#include "platform/TraceFormat.h"

namespace {

// Fixed-size copies compile to a store or two instead of a memcpy call.
template <std::size_t N>
char* putText(char* out, const char (&text)[N]) noexcept {
  // N counts the literal's terminating zero, which must stay out: "MoveTo " has N = 8 and copies 7
  // bytes.
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

template <std::size_t N>
char* putFour(char* out, const char (&name)[N], int a, int b, int c, int d) noexcept {
  out = trace_format::putInt(putText(out, name), a);
  *out++ = ' ';
  out = trace_format::putInt(out, b);
  *out++ = ' ';
  out = trace_format::putInt(out, c);
  *out++ = ' ';
  out = trace_format::putInt(out, d);
  *out++ = '\n';
  return out;
}

template <std::size_t N>
char* putTwo(char* out, const char (&name)[N], int a, int b) noexcept {
  out = trace_format::putInt(putText(out, name), a);
  *out++ = ' ';
  out = trace_format::putInt(out, b);
  *out++ = '\n';
  return out;
}

}  // namespace

TraceCanvas::TraceCanvas(std::string& out) : string_(&out) {}

TraceCanvas::TraceCanvas(TraceSink& out) : sink_(&out) {}

TraceCanvas::~TraceCanvas() {
  flush();
}

char* TraceCanvas::lineStart() {
  // Tested before the line is written, as the put functions do not check the buffer's end: of
  // 65536 bytes, used_ may reach 65472 and still leave kLineRoom.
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
  } else if (ok_ && sink_ != nullptr) {
    // After a failure the rest is dropped: the output is incomplete anyway.
    ok_ = sink_->write(buffer_, used_);
  }
  // Reset even after a failed or skipped write, so that lineStart has room again.
  used_ = 0;
}

void TraceCanvas::flush() {
  drain();
}

void TraceCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  // At most 10 + 4 * 11 + 3 + 1 = 58 bytes, within kLineRoom.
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
      // The top byte is dropped: -1 gives 0xFFFFFF.
      out = trace_format::putColor(putText(out, "Brush.Color "), value);
      break;
    case CanvasProperty::BrushStyle:
      out = trace_format::putInt(putText(out, "Brush.Style "), value);
      break;
    case CanvasProperty::PenColor:
      out = trace_format::putColor(putText(out, "Pen.Color "), value);
      break;
    case CanvasProperty::PenStyle:
      out = trace_format::putInt(putText(out, "Pen.Style "), value);
      break;
    case CanvasProperty::PenWidth:
      out = trace_format::putInt(putText(out, "Pen.Width "), value);
      break;
  }
  *out++ = '\n';
  lineEnd(out);
}
