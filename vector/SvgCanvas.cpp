/*
 * Turns the clipped areas from VectorCanvas into SVG path data, collected in a buffer and written
 * to the device in blocks. Consecutive areas of one colour extend the open path. finish() must be
 * called to end the output, as the destructor writes nothing.
 */
#include "vector/SvgCanvas.h"

#include <array>
#include <charconv>

#include "vector/SvgMarkup.h"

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

SvgCanvas::SvgCanvas(QIODevice& device, int width, int height, TColor background,
                     Placement placement)
    : VectorCanvas(width, height), device_(device) {
  // Whole-pixel areas: no antialiased seams between neighbours.
  if (placement.standalone) {
    buffer_ = svgDocumentStart(width, height, true);
    closing_ = kSvgDocumentEnd;
  } else {
    // Every area is clipped here already.
    buffer_ = svgGroupStart(placement.x, placement.y);
    closing_ = kSvgGroupEnd;
  }
  buffer_ += svgBackground(width, height, background);
}

SvgCanvas::~SvgCanvas() = default;

void SvgCanvas::fill(const PixelRect& area, TColor color) {
  // A new colour needs its own element, and a full path is split even when the colour stays.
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
  // The area {3, 4, 17, 13} becomes M3 4h17v13h-17z.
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
  // The path may stay open across a drain; its state lives in the members, not in the buffer.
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

// After a failed write ok_ stays false and later text is discarded, so the buffer does not grow.
void SvgCanvas::drain() {
  if (ok_ && !buffer_.empty()) {
    ok_ = device_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) ==
          static_cast<qint64>(buffer_.size());
  }
  buffer_.clear();
}

// The order matters: flushing can still add areas to the path. A second call writes nothing and
// repeats the result.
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
