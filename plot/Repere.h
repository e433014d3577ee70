#pragma once

#include <functional>
#include <memory>
#include <system_error>

#include "interval/Box.h"
#include "interval/Interval.h"
#include "platform/Colors.h"
#include "platform/Surface.h"
#include "plot/CurveFamily.h"
#include "plot/Mapping.h"
#include "plot/WorldRect.h"

class CurveOverlay;

// Ties the world rectangle xRange x yRange to a surface's client area (world
// y upwards) and draws on its canvas. The pixel mapping is computed afresh
// from the current client size at every call, with float factors where they
// place every point as the exact mapping would (in double elsewhere) and
// truncation toward zero, so a frame stays right when the surface is resized.
class PlotFrame {
 public:
  // Both ranges the point 0, no surface: never drawn with.
  PlotFrame() noexcept = default;
  // x and y bounds each put in order by hull construction.
  PlotFrame(DrawingSurface& form, double x1, double x2, double y1, double y2) noexcept;
  PlotFrame(DrawingSurface& form, const WorldRect& world) noexcept
      : PlotFrame(form, world.xMin, world.xMax, world.yMin, world.yMax) {}

  // Paints the whole client area white (brush and pen white).
  void clear() const;
  // Components 1 (horizontal) and 2 (vertical) as a rectangle; a box flagged
  // empty draws nothing and changes no setting.
  void drawBox(const box& b, TColor brushColor, TColor penColor, TBrushStyle brushStyle) const;
  // A circle of radius pixels around the world point, filled with whatever
  // brush the canvas holds.
  void drawPoint(double x, double y, TColor color, int radius) const;
  // The world segment; the pen width is 1 again afterwards.
  void drawSegment(double x1, double y1, double x2, double y2, TColor color, TPenStyle penStyle,
                   int penWidth) const;
  // Every measurement as a solid rectangle (times widened by eps, values
  // widened by eps), then both axes in black through the world origin. A
  // values box flagged empty draws nothing.
  void drawMeasurements(const box& values, const box& times, TColor color, double eps) const;
  // The same with each bar kBarWidth pixels wide, centred on the column of
  // its time, whatever the scale: bars of one width (values widened by eps).
  void drawMeasurementBars(const box& values, const box& times, TColor color, double eps) const;
  static constexpr int kBarWidth = 3;

  // The curve (c1, c2) of the family: drawPoint(time(l), value, color, 1)
  // for each sample l in turn whose value is finite, or the same dots through the engine that
  // drawCurves runs for that family and colour.
  void drawCurve(const CurveFamily& family, double c1, double c2, TColor color) const;

  // The threads that drawCurves draws on for a requested count: the count
  // when positive, else one per core that the process may run on. The
  // family's values() may run on that many threads at once.
  [[nodiscard]] static int curveThreads(int requested) noexcept;
  // Told when fewer threads than curveThreads(threads) could be started,
  // and why not; the picture is the same.
  using ThreadsShort = std::function<void(int started, int wanted, std::error_code why)>;
  // Runs draw; the curves of the family in that colour that it hands to
  // drawCurve of this frame or its copies are on the canvas when it
  // returns, as drawn one sample at a time. On a canvas that paints
  // batches they go to an overlay engine on curveThreads(threads) threads,
  // with the mapping of the client size now, and every other drawing call
  // first lets the engine finish. Returns whether an engine drew them
  // (false on a canvas that takes its calls one by one).
  bool drawCurves(const CurveFamily& family, TColor color, int threads,
                  const std::function<void()>& draw, const ThreadsShort& threadsShort = {});

  // Where the primitives put world points for a client area of width x
  // height pixels, and for the current client size.
  [[nodiscard]] FrameMapping placement(int width, int height) const noexcept {
    return {xRange, yRange, width, height};
  }
  [[nodiscard]] FrameMapping placement() const {
    return placement(form->ClientWidth(), form->ClientHeight());
  }

  // Whether placement(width, height) keeps the float factors: every point of
  // the ranges within FrameMapping::kFloatTolerance of its exact place, the
  // roundings of the drawing's own double arithmetic included. False for a
  // range far from 0 for its width (a column lost to the float offset's
  // rounding) and for factors that overflow a float.
  [[nodiscard]] bool keepsFloatMapping(int width, int height) const noexcept {
    return placement(width, height).inFloat();
  }

  Interval yRange;
  Interval xRange;
  DrawingSurface* form = nullptr;

 private:
  void beginCurves(const CurveFamily& family, TColor color, int threads);
  // Every curve handed in is on the canvas, and the engine is gone.
  void endCurves();
  void finishCurves() const;
  // Both axes in black through the world origin.
  void drawAxes() const;

  // Shared by the copies made while it runs.
  std::shared_ptr<CurveOverlay> curves_;
};
