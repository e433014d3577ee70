#include "platform/RasterCanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Products of two 33-bit magnitudes: every geometric quantity below is
// computed exactly, whatever the int arguments.
__extension__ typedef unsigned __int128 U128;

using I64 = std::int64_t;
using U64 = std::uint64_t;

U64 magnitude(I64 v) noexcept {
  return v < 0 ? 0 - static_cast<U64>(v) : static_cast<U64>(v);
}

// Columns lo..hi of one row; empty when lo > hi.
struct Span {
  I64 lo;
  I64 hi;
  [[nodiscard]] bool empty() const noexcept { return lo > hi; }
};

constexpr Span kNoSpan{0, -1};

Span intersect(Span a, Span b) noexcept {
  return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

// The pixels a Rectangle call covers: columns l..r-1, rows t..b-1.
struct Area {
  I64 l;
  I64 t;
  I64 r;
  I64 b;
};

Area coveredArea(int x1, int y1, int x2, int y2) noexcept {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bool is32Bit(const QImage& image) noexcept {
  const QImage::Format format = image.format();
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

// The pixels of a 32-bit image in a clip rectangle, columns left..right-1
// and rows top..bottom-1; everything painted is clipped to it.
class Pixels {
 public:
  // The whole image, fetched (and so detached) only once something is
  // known to be visible.
  explicit Pixels(QImage& image) noexcept : image_(&image) {
    if (is32Bit(image)) {
      right_ = image.width();
      bottom_ = image.height();
    }
  }
  // Pixels already fetched, clipped to a part of the image.
  Pixels(uchar* bits, qsizetype stride, const PixelClip& clip) noexcept
      : bits_(bits),
        stride_(stride),
        left_(clip.left),
        top_(clip.top),
        right_(clip.right),
        bottom_(clip.bottom) {}

  [[nodiscard]] I64 left() const noexcept { return left_; }
  [[nodiscard]] I64 top() const noexcept { return top_; }
  [[nodiscard]] I64 right() const noexcept { return right_; }
  [[nodiscard]] I64 bottom() const noexcept { return bottom_; }
  // Whether any pixel of columns l..r-1, rows t..b-1 lies in the clip.
  [[nodiscard]] bool sees(const Area& a) const noexcept {
    return a.l < a.r && a.t < a.b && a.r > left_ && a.l < right_ && a.b > top_ && a.t < bottom_;
  }

  QRgb* row(I64 y) {
    if (bits_ == nullptr) {
      bits_ = image_->bits();
      stride_ = image_->bytesPerLine();
    }
    return reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_);
  }

  // Paints columns lo..hi of row y, clipped.
  void fill(I64 y, I64 lo, I64 hi, QRgb color) {
    lo = std::max(lo, left_);
    hi = std::min(hi, right_ - 1);
    if (lo <= hi) {
      QRgb* line = row(y);
      std::fill(line + lo, line + hi + 1, color);
    }
  }

 private:
  QImage* image_ = nullptr;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  I64 left_ = 0;
  I64 top_ = 0;
  I64 right_ = 0;
  I64 bottom_ = 0;
};

// ---- Rectangle ------------------------------------------------------------

void paintRectangle(Pixels& pixels, const Area& a, I64 pen, QRgb penRgb, QRgb brushRgb) {
  if (!pixels.sees(a)) {
    return;
  }
  const I64 rowEnd = std::min(a.b, pixels.bottom());
  for (I64 y = std::max(a.t, pixels.top()); y < rowEnd; ++y) {
    if (y < a.t + pen || y >= a.b - pen) {
      pixels.fill(y, a.l, a.r - 1, penRgb);
      continue;
    }
    pixels.fill(y, a.l, std::min(a.l + pen, a.r) - 1, penRgb);
    pixels.fill(y, a.l + pen, a.r - pen - 1, brushRgb);
    pixels.fill(y, std::max(a.r - pen, a.l), a.r - 1, penRgb);
  }
}

// ---- Ellipse --------------------------------------------------------------

U64 isqrt(U64 q) noexcept {
  auto root = static_cast<U64>(std::sqrt(static_cast<double>(q)));
  while (static_cast<U128>(root) * root > q) {
    --root;
  }
  while (static_cast<U128>(root + 1) * (root + 1) <= q) {
    ++root;
  }
  return root;
}

// The columns of row j whose pixel centres lie in the closed ellipse
// inscribed in the area. In doubled coordinates X = 2i+1-(l+r) and
// Y = 2j+1-(t+b) a centre is inside when X²h² + Y²w² <= w²h².
Span ellipseRow(const Area& a, I64 j) noexcept {
  if (j < a.t || j >= a.b) {
    return kNoSpan;
  }
  const U64 w = static_cast<U64>(a.r - a.l);
  const U64 h = static_cast<U64>(a.b - a.t);
  const U64 y = magnitude(2 * j + 1 - (a.t + a.b));  // at most h-1
  const U64 hh = h * h;
  // X² <= w²(h²-Y²)/h², and X² is an integer.
  const auto bound = static_cast<U64>(static_cast<U128>(w * w) * (hh - y * y) / hh);
  U64 m = isqrt(bound);
  // X has the parity of w+1.
  if ((m & 1u) != ((w + 1) & 1u)) {
    if (m == 0) {
      return kNoSpan;
    }
    --m;
  }
  const I64 twiceCentre = a.l + a.r - 1;
  const auto half = static_cast<I64>(m);
  return {(twiceCentre - half) / 2, (twiceCentre + half) / 2};
}

// An inside pixel is painted with the brush when every pixel up to pen
// steps left, right, up and down is inside too. Rows shrink monotonically
// away from the centre, so of the rows j-pen..j+pen the farther of the two
// ends is the narrowest.
Span ellipseInterior(const Area& a, I64 j, Span inside, I64 pen) noexcept {
  const Span shrunk{inside.lo + pen, inside.hi - pen};
  return intersect(shrunk, intersect(ellipseRow(a, j - pen), ellipseRow(a, j + pen)));
}

void paintEllipseRow(Pixels& pixels, I64 y, Span inside, Span interior, QRgb pen, QRgb brush) {
  if (interior.empty()) {
    pixels.fill(y, inside.lo, inside.hi, pen);
    return;
  }
  pixels.fill(y, inside.lo, interior.lo - 1, pen);
  pixels.fill(y, interior.lo, interior.hi, brush);
  pixels.fill(y, interior.hi + 1, inside.hi, pen);
}

// Dots are mostly 2x2 areas: every area up to this size, with a pen of
// width 1, is worked out once from the general rule into a mask.
constexpr int kSmall = 4;

enum SmallPixel : std::uint8_t { kOutside, kPenPixel, kBrushPixel };
using SmallMask = std::array<std::array<SmallPixel, kSmall>, kSmall>;  // [row][column]

const auto kSmallMasks = [] {
  std::array<std::array<SmallMask, kSmall>, kSmall> masks{};
  for (int w = 1; w <= kSmall; ++w) {
    for (int h = 1; h <= kSmall; ++h) {
      const Area area{0, 0, w, h};
      SmallMask& mask = masks[w - 1][h - 1];
      for (int j = 0; j < h; ++j) {
        const Span inside = ellipseRow(area, j);
        const Span interior = ellipseInterior(area, j, inside, 1);
        for (I64 i = std::max<I64>(inside.lo, 0); i <= inside.hi; ++i) {
          mask[j][i] = i >= interior.lo && i <= interior.hi ? kBrushPixel : kPenPixel;
        }
      }
    }
  }
  return masks;
}();

// The dot of radius 1 away from the edges: its 2x2 area is all outline,
// which is worked out from the rule rather than assumed.
const bool kTwoByTwoIsAllPen = [] {
  const SmallMask& mask = kSmallMasks[1][1];
  return mask[0][0] == kPenPixel && mask[0][1] == kPenPixel && mask[1][0] == kPenPixel &&
         mask[1][1] == kPenPixel;
}();

void paintSmall(Pixels& pixels, const Area& a, QRgb pen, QRgb brush) {
  const SmallMask& mask = kSmallMasks[a.r - a.l - 1][a.b - a.t - 1];
  const QRgb colors[] = {0, pen, brush};
  const I64 left = std::max(a.l, pixels.left());
  const I64 right = std::min(a.r, pixels.right());
  const I64 bottom = std::min(a.b, pixels.bottom());
  for (I64 y = std::max(a.t, pixels.top()); y < bottom; ++y) {
    const auto& codes = mask[static_cast<std::size_t>(y - a.t)];
    QRgb* line = pixels.row(y);
    for (I64 x = left; x < right; ++x) {
      const SmallPixel code = codes[static_cast<std::size_t>(x - a.l)];
      if (code != kOutside) {
        line[x] = colors[code];
      }
    }
  }
}

void paintEllipse(Pixels& pixels, const Area& a, I64 pen, QRgb penRgb, QRgb brushRgb) {
  if (!pixels.sees(a)) {
    return;
  }
  if (pen == 1 && a.r - a.l <= kSmall && a.b - a.t <= kSmall) {
    paintSmall(pixels, a, penRgb, brushRgb);
    return;
  }
  const I64 rowEnd = std::min(a.b, pixels.bottom());
  for (I64 y = std::max(a.t, pixels.top()); y < rowEnd; ++y) {
    const Span inside = ellipseRow(a, y);
    if (!inside.empty()) {
      paintEllipseRow(pixels, y, inside, ellipseInterior(a, y, inside, pen), penRgb, brushRgb);
    }
  }
}

// ---- LineTo ---------------------------------------------------------------

// The pixels of a line from (x0, y0), one per step k = 0..steps-1 along the
// major axis, the minor coordinate advancing by round(k * minor / major),
// halves rounded away from the start.
class LinePixels {
 public:
  LinePixels(I64 x0, I64 y0, I64 x1, I64 y1) noexcept
      : x0_(x0), y0_(y0), sx_(x1 < x0 ? -1 : 1), sy_(y1 < y0 ? -1 : 1) {
    const U64 dx = magnitude(x1 - x0);
    const U64 dy = magnitude(y1 - y0);
    xMajor_ = dx >= dy;
    major_ = xMajor_ ? dx : dy;
    minor_ = xMajor_ ? dy : dx;
  }

  [[nodiscard]] I64 steps() const noexcept { return static_cast<I64>(major_); }
  [[nodiscard]] I64 x(I64 k) const noexcept { return x0_ + sx_ * (xMajor_ ? k : offset(k)); }
  [[nodiscard]] I64 y(I64 k) const noexcept { return y0_ + sy_ * (xMajor_ ? offset(k) : k); }

  // The steps, as a range first..last (possibly empty), whose pixel lies
  // in rows yLo..yHi.
  [[nodiscard]] Span stepsInRows(I64 yLo, I64 yHi) const noexcept {
    // Distances from y0 along the line's vertical direction.
    const I64 dLo = sy_ > 0 ? yLo - y0_ : y0_ - yHi;
    const I64 dHi = sy_ > 0 ? yHi - y0_ : y0_ - yLo;
    Span k = xMajor_ ? Span{firstOffsetAtLeast(dLo), lastOffsetAtMost(dHi)} : Span{dLo, dHi};
    return intersect(k, {0, steps() - 1});
  }

 private:
  [[nodiscard]] I64 offset(I64 k) const noexcept {
    const U128 twice = 2 * static_cast<U128>(static_cast<U64>(k)) * minor_ + major_;
    return static_cast<I64>(twice / (2 * static_cast<U128>(major_)));
  }

  // offset(k) >= t  <=>  2k·minor >= (2t-1)·major.
  [[nodiscard]] I64 firstOffsetAtLeast(I64 t) const noexcept {
    if (t <= 0) {
      return 0;
    }
    if (static_cast<U64>(t) > minor_) {
      return steps();
    }
    const U128 num = (2 * static_cast<U128>(static_cast<U64>(t)) - 1) * major_;
    const U128 den = 2 * static_cast<U128>(minor_);
    return static_cast<I64>(std::min<U128>((num + den - 1) / den, major_));
  }

  [[nodiscard]] I64 lastOffsetAtMost(I64 t) const noexcept {
    if (t < 0) {
      return -1;
    }
    if (static_cast<U64>(t) >= minor_) {
      return steps() - 1;
    }
    return firstOffsetAtLeast(t + 1) - 1;
  }

  I64 x0_;
  I64 y0_;
  I64 sx_;
  I64 sy_;
  bool xMajor_ = true;
  U64 major_ = 0;
  U64 minor_ = 0;
};

// Each line pixel paints a pen x pen square, from (x-before, y-before). Per
// row the squares that reach it come from consecutive steps whose columns
// are contiguous, so a row is one span, found without walking the line.
void paintLine(Pixels& pixels, const LinePixels& line, I64 pen, QRgb color) {
  const I64 before = (pen - 1) / 2;
  const I64 last = line.steps() - 1;
  const Area reach{std::min(line.x(0), line.x(last)) - before,
                   std::min(line.y(0), line.y(last)) - before,
                   std::max(line.x(0), line.x(last)) - before + pen,
                   std::max(line.y(0), line.y(last)) - before + pen};
  if (!pixels.sees(reach)) {
    return;
  }
  const I64 rowEnd = std::min(reach.b, pixels.bottom());
  for (I64 y = std::max(reach.t, pixels.top()); y < rowEnd; ++y) {
    const Span k = line.stepsInRows(y + before - pen + 1, y + before);
    if (k.empty()) {
      continue;
    }
    const I64 xa = line.x(k.lo);
    const I64 xb = line.x(k.hi);
    pixels.fill(y, std::min(xa, xb) - before, std::max(xa, xb) - before + pen - 1, color);
  }
}

}  // namespace

QRgb toQRgb(TColor color) noexcept {
  const auto c = static_cast<std::uint32_t>(color);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

RasterCanvas::RasterCanvas(QImage image) : image_(std::move(image)) {}

QImage RasterCanvas::image() const {
  return image_;
}

void RasterCanvas::setImage(QImage image) {
  image_ = std::move(image);
}

void RasterCanvas::setProgressHook(std::function<void()> hook) {
  progressHook_ = std::move(hook);
  callsSinceProgress_ = 0;
}

// At the end of a call, so that whatever the hook does comes after it.
void RasterCanvas::progress() {
  constexpr unsigned kCallsPerProgress = 64;
  if (progressHook_ && ++callsSinceProgress_ == kCallsPerProgress) {
    callsSinceProgress_ = 0;
    progressHook_();
  }
}

void RasterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  Pixels pixels(image_);
  paintEllipse(pixels, coveredArea(x1, y1, x2, y2), std::max(Pen.width(), 1), toQRgb(Pen.color()),
               toQRgb(Brush.color()));
  progress();
}

int RasterCanvas::batchWidth() const {
  return is32Bit(image_) ? image_.width() : 0;
}

int RasterCanvas::batchHeight() const {
  return is32Bit(image_) ? image_.height() : 0;
}

void RasterCanvas::beginBatch() {
  batch_ = Batch{};
  if (batchWidth() > 0 && batchHeight() > 0) {
    batch_.bits = image_.bits();
    batch_.stride = image_.bytesPerLine();
  }
  batch_.pen = std::max(Pen.width(), 1);
  batch_.penRgb = toQRgb(Pen.color());
  batch_.brushRgb = toQRgb(Brush.color());
}

void RasterCanvas::paintEllipses(std::span<const PixelArea> calls, const PixelClip& clip) {
  if (batch_.bits == nullptr) {
    return;
  }
  const PixelClip inImage{std::max(clip.left, 0), std::max(clip.top, 0),
                          std::min(clip.right, image_.width()),
                          std::min(clip.bottom, image_.height())};
  Pixels pixels(batch_.bits, batch_.stride, inImage);
  // The curves' dots: 2x2, all outline, inside the clip: two stores.
  const bool stamps = batch_.pen == 1 && kTwoByTwoIsAllPen;
  const std::uint64_t twoPixels = batch_.penRgb | static_cast<std::uint64_t>(batch_.penRgb) << 32;
  for (const PixelArea& call : calls) {
    const Area a = coveredArea(call.x1, call.y1, call.x2, call.y2);
    if (stamps && a.r - a.l == 2 && a.b - a.t == 2 && a.l >= pixels.left() &&
        a.r <= pixels.right() && a.t >= pixels.top() && a.b <= pixels.bottom()) {
      std::memcpy(pixels.row(a.t) + a.l, &twoPixels, sizeof twoPixels);
      std::memcpy(pixels.row(a.t + 1) + a.l, &twoPixels, sizeof twoPixels);
    } else {
      paintEllipse(pixels, a, batch_.pen, batch_.penRgb, batch_.brushRgb);
    }
  }
}

void RasterCanvas::endBatch() {
  batch_ = Batch{};
  if (progressHook_) {
    callsSinceProgress_ = 0;
    progressHook_();
  }
}

void RasterCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Pixels pixels(image_);
  paintRectangle(pixels, coveredArea(x1, y1, x2, y2), std::max(Pen.width(), 1), toQRgb(Pen.color()),
                 toQRgb(Brush.color()));
  progress();
}

void RasterCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
  progress();
}

void RasterCanvas::LineTo(int x, int y) {
  const int fromX = std::exchange(penX_, x);
  const int fromY = std::exchange(penY_, y);
  if (fromX != x || fromY != y) {
    Pixels pixels(image_);
    paintLine(pixels, LinePixels(fromX, fromY, x, y), std::max(Pen.width(), 1),
              toQRgb(Pen.color()));
  }
  progress();
}
