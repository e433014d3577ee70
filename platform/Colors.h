#pragma once

#include <cstdint>

// Colour as 0x00BBGGRR: red in the low byte.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clFuchsia = 0xFF00FF;
// The window's face colour.
inline constexpr TColor clBtnFace = 0xF0F0F0;

enum TBrushStyle : std::int32_t { bsSolid = 0 };
enum TPenStyle : std::int32_t { psSolid = 0 };
