#pragma once

// Reading what a trace canvas wrote: its lines, their kinds, and the
// rectangles with the brush and pen that painted them.

#include <cstddef>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Colors.h"
#include "platform/Surface.h"
#include "platform/TraceCanvas.h"

namespace trace {

inline std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));  // an unterminated last line is kept
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first word of a line: "Rectangle", "Pen.Color", ...
inline std::string kind(std::string_view line) {
  return std::string(line.substr(0, line.find(' ')));
}

// The numbers after the first word; colours are read as hex.
inline std::vector<long long> arguments(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<long long> values;
  while (in >> word) {
    values.push_back(std::stoll(word, nullptr, 0));
  }
  return values;
}

inline std::map<std::string, std::size_t> countKinds(const std::vector<std::string>& lines) {
  std::map<std::string, std::size_t> counts;
  for (const std::string& line : lines) {
    ++counts[kind(line)];
  }
  return counts;
}

inline std::string colorText(TColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(color));
  return text;
}

// The lines that drawBox writes for a solid box with the given colours.
inline std::string boxLines(TColor brush, TColor pen, int x1, int y1, int x2, int y2) {
  return "Brush.Style 0\nBrush.Color " + colorText(brush) + "\nPen.Color " + colorText(pen) +
         "\nRectangle " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) +
         " " + std::to_string(y2) + "\n";
}

// One Rectangle call with the brush and pen colours that the trace had set
// before it.
struct Paint {
  long long brush;
  long long pen;
  std::vector<long long> corners;
  std::size_t line;  // index of the Rectangle line
};

inline std::vector<Paint> paints(const std::vector<std::string>& lines, long long brush = clWhite,
                                 long long pen = clBlack) {
  std::vector<Paint> result;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string k = kind(lines[i]);
    if (k == "Brush.Color") {
      brush = arguments(lines[i]).at(0);
    } else if (k == "Pen.Color") {
      pen = arguments(lines[i]).at(0);
    } else if (k == "Rectangle") {
      result.push_back({brush, pen, arguments(lines[i]), i});
    }
  }
  return result;
}

// "" when both traces are equal, else where and how they first differ.
inline std::string firstDifference(const std::vector<std::string>& actual,
                                   const std::vector<std::string>& expected) {
  const std::size_t n = actual.size() < expected.size() ? actual.size() : expected.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (actual[i] != expected[i]) {
      return "line " + std::to_string(i + 1) + ": got \"" + actual[i] + "\", expected \"" +
             expected[i] + "\"";
    }
  }
  if (actual.size() != expected.size()) {
    return std::to_string(actual.size()) + " lines, expected " + std::to_string(expected.size());
  }
  return "";
}

// A trace canvas behind an off-screen surface; take() hands over what was
// drawn since the last take().
class TracedSurface {
 public:
  TracedSurface(int width, int height) : surface_(canvas_, width, height) {}
  TracedSurface(const TracedSurface&) = delete;
  TracedSurface& operator=(const TracedSurface&) = delete;

  OffscreenSurface& surface() noexcept { return surface_; }
  TCanvas& canvas() noexcept { return canvas_; }

  // Writes what is pending into the text, so that marks made by a test land
  // between the canvas's lines in call order.
  void mark(std::string_view note) {
    canvas_.flush();
    text_ += note;
    text_ += '\n';
  }

  std::string take() {
    canvas_.flush();
    std::string result;
    result.swap(text_);
    return result;
  }
  std::vector<std::string> takeLines() { return splitLines(take()); }

 private:
  std::string text_;
  TraceCanvas canvas_{text_};
  OffscreenSurface surface_;
};

}  // namespace trace
