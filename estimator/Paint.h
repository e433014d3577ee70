#pragma once

#include <array>
#include <cstddef>

#include "platform/Colors.h"

// What each thing a view draws is painted with: the paver, the certification's
// marks and the figure's legend all read this one table.

enum class Paint : unsigned char {
  // The parameter view, in legend order.
  Feasible,
  Infeasible,
  Boundary,         // below the resolution, never tested
  WholeFeasible,    // the prior decided at once
  WholeInfeasible,  //
  Unconfirmed,      // a decided box whose verdict the certification did not confirm
  // The data view, in legend order.
  Measurements,      // each widened by 0.02, and the axes
  Curves,            // the model curve of every box found feasible
  UnconfirmedCurves  // drawn again over the grey one
};

struct Colours {
  TColor brush;
  TColor pen;
};

// Fuchsia is used for nothing but the unconfirmed: neither a class of the
// paving nor the curves' grey. A curve's dots take their colour from the pen.
inline constexpr std::array<Colours, 9> kPaints = {{
    {clGray, clBlack},
    {clSilver, clWhite},
    {clWhite, clWhite},
    {clRed, clPurple},
    {clBlue, clOlive},
    {clFuchsia, clFuchsia},
    {clBlack, clBlack},
    {clGray, clGray},
    {clFuchsia, clFuchsia},
}};

[[nodiscard]] constexpr Colours paintOf(Paint paint) noexcept {
  return kPaints[static_cast<std::size_t>(paint)];
}
