#pragma once

#include <span>

// The corners of an Ellipse or Rectangle call, in pixels.
struct PixelArea {
  int x1;
  int y1;
  int x2;
  int y2;
  friend bool operator==(const PixelArea&, const PixelArea&) = default;
};

// Columns left..right-1 and rows top..bottom-1 of a picture.
struct PixelClip {
  int left;
  int top;
  int right;
  int bottom;
};

// What a canvas offers besides TCanvas when it can paint many Ellipse calls
// at once, in parts of the picture on several threads, pixel for pixel as
// one call after the other would (the raster canvas). Found with
// dynamic_cast; a canvas that takes its calls one by one has nothing to do.
//
// A batch: beginBatch, then paintEllipses from any threads, at the same
// time only for disjoint clips, then endBatch once they have all returned. beginBatch and endBatch
// run on the canvas's own thread, and nothing else touches the canvas from
// beginBatch to endBatch.
class EllipseBatchTarget {
 public:
  // The picture's size in pixels: calls outside it paint nothing.
  [[nodiscard]] virtual int batchWidth() const = 0;
  [[nodiscard]] virtual int batchHeight() const = 0;
  // Takes the pen and brush now in force for the whole batch.
  virtual void beginBatch() = 0;
  // Paints the calls in order as Ellipse would, but only their pixels in
  // the clip.
  virtual void paintEllipses(std::span<const PixelArea> calls, const PixelClip& clip) = 0;
  // Counts as one drawing call of the canvas.
  virtual void endBatch() = 0;

 protected:
  EllipseBatchTarget() = default;
  EllipseBatchTarget(const EllipseBatchTarget&) = default;
  EllipseBatchTarget& operator=(const EllipseBatchTarget&) = default;
  ~EllipseBatchTarget() = default;
};
