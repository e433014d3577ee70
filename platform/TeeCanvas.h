#pragma once

#include "platform/Canvas.h"

// Forwards every write and every drawing call, in order, to two canvases,
// so that one run can feed a picture and a trace at once.
class TeeCanvas final : public TCanvas {
 public:
  TeeCanvas(TCanvas& first, TCanvas& second) noexcept;

  void Rectangle(int x1, int y1, int x2, int y2) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;

 protected:
  void propertyWritten(CanvasProperty property, std::int32_t value) override;

 private:
  TCanvas& first_;
  TCanvas& second_;
};
