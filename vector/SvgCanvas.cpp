#include "vector/SvgCanvas.h"

#include <array>
#include <charconv>

namespace {

// Keeps lines and attributes of a reasonable length for any reader.
constexpr int kAreasPerPath = 2048;
constexpr std::size_t kDrainAt = std::size_t{1} << 16;

void appendInt(std::string& out, int value) {
  std::array<char, 16> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

}  // namespace

std::string svgColor(TColor color) {
  constexpr char kHex[] = "0123456789abcdef";
  const auto c = static_cast<std::uint32_t>(color);
  const unsigned channels[] = {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu};
  std::string text = "#";
  for (const unsigned v : channels) {
    text += kHex[v >> 4];
    text += kHex[v & 15u];
  }
  return text;
}

SvgCanvas::SvgCanvas(QIODevice& device, int width, int height, TColor background,
                     Placement placement)
    : VectorCanvas(width, height), device_(device) {
  const auto size = [&] {
    buffer_ += " width=\"";
    appendInt(buffer_, width);
    buffer_ += "\" height=\"";
    appendInt(buffer_, height);
    buffer_ += '"';
  };
  // Whole-pixel areas: no antialiased seams between neighbours.
  if (placement.standalone) {
    buffer_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
    size();
    buffer_ += " viewBox=\"0 0 ";
    appendInt(buffer_, width);
    buffer_ += ' ';
    appendInt(buffer_, height);
    buffer_ += "\" shape-rendering=\"crispEdges\">\n";
    closing_ = "</svg>\n";
  } else {
    // A group rather than a nested <svg>, which SVG Tiny readers (Qt's
    // among them) do not place; every area is clipped here already.
    buffer_ += "<g transform=\"translate(";
    appendInt(buffer_, placement.x);
    buffer_ += ' ';
    appendInt(buffer_, placement.y);
    buffer_ += ")\" shape-rendering=\"crispEdges\">\n";
    closing_ = "</g>\n";
  }
  buffer_ += "<rect";
  size();
  buffer_ += " fill=\"" + svgColor(background) + "\"/>\n";
}

SvgCanvas::~SvgCanvas() = default;

void SvgCanvas::fill(const PixelRect& area, TColor color) {
  if (pathOpen_ && (color != pathColor_ || pathAreas_ == kAreasPerPath)) {
    closePath();
  }
  if (!pathOpen_) {
    buffer_ += "<path fill=\"" + svgColor(color) + "\" d=\"";
    pathOpen_ = true;
    pathColor_ = color;
    pathAreas_ = 0;
  } else {
    buffer_ += ' ';
  }
  // Clockwise every time, so that overlaps within a path stay filled.
  buffer_ += 'M';
  appendInt(buffer_, area.x);
  buffer_ += ' ';
  appendInt(buffer_, area.y);
  buffer_ += 'h';
  appendInt(buffer_, area.w);
  buffer_ += 'v';
  appendInt(buffer_, area.h);
  buffer_ += 'h';
  appendInt(buffer_, -area.w);
  buffer_ += 'z';
  ++pathAreas_;
  if (buffer_.size() >= kDrainAt) {
    drain();
  }
}

void SvgCanvas::closePath() {
  if (pathOpen_) {
    buffer_ += "\"/>\n";
    pathOpen_ = false;
  }
}

void SvgCanvas::drain() {
  if (ok_ && !buffer_.empty()) {
    ok_ = device_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) ==
          static_cast<qint64>(buffer_.size());
  }
  buffer_.clear();
}

bool SvgCanvas::finish() {
  if (!finished_) {
    finished_ = true;
    flushPending();
    closePath();
    buffer_ += closing_;
    drain();
  }
  return ok_;
}
