/*
 * Reduces rectangles, lines and ellipses to clipped whole-pixel areas, which a derived class
 * receives through fill. Rectangles are computed directly; lines and ellipses are painted by
 * RasterCanvas into a scratch image that pixelShape cuts into runs. Ellipses are first kept in
 * pending_, all with one paint, so that repeated dots are written once. Whatever paints over them
 * must flush them first to keep the order, and the derived class must call flushPending at the end
 * or the last dots are lost.
 */
#include "vector/VectorCanvas.h"

#include <algorithm>

#include "platform/RasterCanvas.h"

namespace {

using I64 = std::int64_t;

// Scratch colours: any two distinct ones would do.
constexpr TColor kScratchPen = 1;
constexpr TColor kScratchBrush = 2;
// Must differ from both others, because pixelShape leaves out pixels that are neither pen nor
// brush.
constexpr TColor kScratchBackground = 0;

// Ellipses up to this size are worked out once per size and pen width.
constexpr I64 kSmall = 16;

// Bounds the memory of a long run of distinct dots; writing them earlier
// only keeps a few more hidden ones.
constexpr std::size_t kMaxPending = std::size_t{1} << 22;

QImage scratch(I64 w, I64 h) {
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  image.fill(toQRgb(kScratchBackground));
  return image;
}

}  // namespace

// Cuts each row into runs of one colour and joins runs of equal column, width and colour in
// successive rows. Three rows with pen at columns 2 to 4 give one area 3 wide and 3 high. The
// areas never overlap, so their order does not matter.
PixelShape pixelShape(const QImage& image, TColor pen, TColor brush) {
  const QRgb penRgb = toQRgb(pen);
  const QRgb brushRgb = toQRgb(brush);
  PixelShape shape;
  std::vector<PixelRun> open;  // runs of the row above, still growing
  std::vector<PixelRun> row;
  // The extra pass after the last row sees an empty row and so closes the runs still open.
  for (int y = 0; y <= image.height(); ++y) {
    row.clear();
    if (y < image.height()) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width();) {
        const QRgb c = line[x];
        const int start = x;
        while (x < image.width() && line[x] == c) {
          ++x;
        }
        if (c == penRgb || c == brushRgb) {
          row.push_back({{start, y, x - start, 1}, c == penRgb});
        }
      }
    }
    // Both lists are in column order: extend what lines up, close the rest.
    std::vector<PixelRun> next;
    auto above = open.begin();
    for (const PixelRun& run : row) {
      // An open run further left has no continuation in this row and is complete.
      while (above != open.end() && above->area.x < run.area.x) {
        shape.push_back(*above++);
      }
      // With the same column but another width or colour the old run is not extended; it is closed
      // by a later step of this row.
      if (above != open.end() && above->area.x == run.area.x && above->area.w == run.area.w &&
          above->pen == run.pen) {
        PixelRun grown = *above++;
        ++grown.area.h;
        next.push_back(grown);
      } else {
        next.push_back(run);
      }
    }
    shape.insert(shape.end(), above, open.end());
    open = std::move(next);
  }
  return shape;
}

std::size_t VectorCanvas::CallHash::operator()(const Call& c) const noexcept {
  // Casting to 32 bits first keeps a negative x1 from spreading its sign bits over the half that
  // holds y1.
  std::uint64_t h = static_cast<std::uint32_t>(c.x1) |
                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.y1)) << 32;
  std::uint64_t k = static_cast<std::uint32_t>(c.x2) |
                    static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.y2)) << 32;
  h ^= k * 0x9E3779B97F4A7C15u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return static_cast<std::size_t>(h);
}

VectorCanvas::VectorCanvas(int width, int height) noexcept : width_(width), height_(height) {}

// The right and bottom edges are exclusive. Edges are 64-bit so that adding a pen to an extreme
// corner cannot overflow; once clipped they fit an int. In a 40 x 40 picture, edges -10, -7, 12,
// 50 become the area {0, 0, 12, 40}.
void VectorCanvas::fillClipped(I64 l, I64 t, I64 r, I64 b, TColor color) {
  l = std::max<I64>(l, 0);
  t = std::max<I64>(t, 0);
  r = std::min<I64>(r, width_);
  b = std::min<I64>(b, height_);
  if (l < r && t < b) {
    fill({static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l),
          static_cast<int>(b - t)},
         color);
  }
}

void VectorCanvas::fillShape(const PixelShape& shape, int dx, int dy, const Paint& paint) {
  for (const PixelRun& run : shape) {
    const I64 l = I64{dx} + run.area.x;
    const I64 t = I64{dy} + run.area.y;
    fillClipped(l, t, l + run.area.w, t + run.area.h, run.pen ? paint.pen : paint.brush);
  }
}

VectorCanvas::Paint VectorCanvas::paintNow() const noexcept {
  return {Pen.color(), Brush.color(), Pen.width()};
}

void VectorCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const std::pair<Call, Paint> call{{x1, y1, x2, y2}, paintNow()};
  // Safe to skip only because anything painted in between resets lastRectangle_; no dots can be
  // pending here either.
  if (lastRectangle_ == call) {
    return;
  }
  breakRuns();
  lastRectangle_ = call;
  const I64 l = std::min(x1, x2);
  const I64 t = std::min(y1, y2);
  const I64 r = std::max(x1, x2);
  const I64 b = std::max(y1, y2);
  if (l >= r || t >= b) {
    return;
  }
  // The pen drawn inward: the whole area in the pen, what lies pen pixels
  // inside its edges in the brush.
  const I64 pen = std::max(Pen.width(), 1);
  // Rectangle(3, 4, 20, 17) with a pen of 1 fills {3, 4, 17, 13} in the pen, then {4, 5, 15, 11}
  // in the brush. If the pen leaves no inside, fillClipped drops the second area.
  fillClipped(l, t, r, b, Pen.color());
  if (Brush.color() != Pen.color()) {
    fillClipped(l + pen, t + pen, r - pen, b - pen, Brush.color());
  }
}

void VectorCanvas::MoveTo(int x, int y) {
  // Paints nothing, so the runs go on.
  penX_ = x;
  penY_ = y;
}

void VectorCanvas::LineTo(int x, int y) {
  breakRuns();
  // The position moves even when nothing gets painted, as the next LineTo starts from it.
  const int fromX = std::exchange(penX_, x);
  const int fromY = std::exchange(penY_, y);
  if (fromX == x && fromY == y) {
    return;
  }
  // Every pixel the line can reach, clipped to the picture; the raster
  // canvas paints the line into a scratch image of just that.
  const I64 pen = std::max(Pen.width(), 1);
  // Pixels the pen reaches before the line's own: a pen of 3 covers one on either side, a pen of 4
  // one before and two after.
  const I64 before = (pen - 1) / 2;
  // From (20, 20) to (39, 20) with a pen of 3, columns 19 to 39 and rows 19 to 21 remain in a 40 x
  // 40 picture.
  const I64 l = std::max<I64>(std::min(fromX, x) - before, 0);
  const I64 t = std::max<I64>(std::min(fromY, y) - before, 0);
  const I64 r = std::min<I64>(std::max(fromX, x) - before + pen, width_);
  const I64 b = std::min<I64>(std::max(fromY, y) - before + pen, height_);
  if (l >= r || t >= b) {
    return;
  }
  RasterCanvas raster(scratch(r - l, b - t));
  raster.Pen.setWidth(Pen.width());
  raster.Pen.setColor(kScratchPen);
  // The full line is drawn, shifted but not shortened, so clipping does not change its slope.
  raster.MoveTo(static_cast<int>(fromX - l), static_cast<int>(fromY - t));
  raster.LineTo(static_cast<int>(x - l), static_cast<int>(y - t));
  fillShape(pixelShape(raster.image(), kScratchPen, kScratchBrush), static_cast<int>(l),
            static_cast<int>(t), paintNow());
}

void VectorCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  // A dot may cover the last rectangle, so the same rectangle must be painted again after it.
  lastRectangle_.reset();
  // The dots kept back all share one paint: a change ends their run.
  const Paint paint = paintNow();
  if (!(paint == pendingPaint_)) {
    // Flushing paints with pendingPaint_, so it has to come before the new paint is stored.
    flushPending();
    pendingPaint_ = paint;
  }
  const Call call{x1, y1, x2, y2};
  if (lastEllipse_ == call) {
    return;
  }
  lastEllipse_ = call;
  const I64 l = std::min(x1, x2);
  const I64 t = std::min(y1, y2);
  const I64 r = std::max(x1, x2);
  const I64 b = std::max(y1, y2);
  if (l >= r || t >= b || r <= 0 || b <= 0 || l >= width_ || t >= height_) {
    return;  // paints nothing
  }
  // A repeated dot takes a new serial and moves to its latest place: A, B, A is painted as B, A.
  // The first A would have been covered by the second anyway.
  pending_[call] = ellipseSerial_++;
  if (pending_.size() >= kMaxPending) {
    flushPending();
  }
}

const PixelShape& VectorCanvas::smallEllipse(int w, int h, int penWidth) {
  // Colours are not part of the key, since the shape only tells pen from brush and fillShape puts
  // in the real ones.
  const auto key = std::make_tuple(w, h, penWidth);
  auto found = smallShapes_.find(key);
  if (found == smallShapes_.end()) {
    RasterCanvas raster(scratch(w, h));
    raster.Pen.setWidth(penWidth);
    raster.Pen.setColor(kScratchPen);
    raster.Brush.setColor(kScratchBrush);
    raster.Ellipse(0, 0, w, h);
    found = smallShapes_.emplace(key, pixelShape(raster.image(), kScratchPen, kScratchBrush)).first;
  }
  return found->second;
}

void VectorCanvas::paintEllipse(const Call& call, const Paint& paint) {
  const I64 l = std::min(call.x1, call.x2);
  const I64 t = std::min(call.y1, call.y2);
  const I64 r = std::max(call.x1, call.x2);
  const I64 b = std::max(call.y1, call.y2);
  // Small shapes are taken whole, even across the picture's edge; fillClipped trims them.
  if (r - l <= kSmall && b - t <= kSmall) {
    fillShape(smallEllipse(static_cast<int>(r - l), static_cast<int>(b - t), paint.penWidth),
              static_cast<int>(l), static_cast<int>(t), paint);
    return;
  }
  // A large one: only its visible part, the rest would be clipped anyway.
  const I64 cl = std::max<I64>(l, 0);
  const I64 ct = std::max<I64>(t, 0);
  const I64 cr = std::min<I64>(r, width_);
  const I64 cb = std::min<I64>(b, height_);
  // Not empty, because Ellipse dropped those that miss the picture. Ellipse(-20, 5, 35, 60) in a
  // 40 x 40 picture needs a 35 x 35 scratch image and is drawn there at (-20, 0, 35, 55).
  RasterCanvas raster(scratch(cr - cl, cb - ct));
  raster.Pen.setWidth(paint.penWidth);
  raster.Pen.setColor(kScratchPen);
  raster.Brush.setColor(kScratchBrush);
  raster.Ellipse(static_cast<int>(call.x1 - cl), static_cast<int>(call.y1 - ct),
                 static_cast<int>(call.x2 - cl), static_cast<int>(call.y2 - ct));
  fillShape(pixelShape(raster.image(), kScratchPen, kScratchBrush), static_cast<int>(cl),
            static_cast<int>(ct), paint);
}

void VectorCanvas::flushPending() {
  // Without this, an ellipse repeated after something was painted over it would be skipped.
  lastEllipse_.reset();
  if (pending_.empty()) {
    return;
  }
  std::vector<std::pair<std::uint64_t, Call>> order;
  order.reserve(pending_.size());
  for (const auto& [call, serial] : pending_) {
    order.emplace_back(serial, call);
  }
  pending_.clear();
  // The map has no call order; the serials restore it, so later dots cover earlier ones.
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& entry : order) {
    paintEllipse(entry.second, pendingPaint_);
  }
}

// Called before a rectangle or line is painted, so that dots already drawn end up beneath it.
void VectorCanvas::breakRuns() {
  flushPending();
  lastRectangle_.reset();
}
