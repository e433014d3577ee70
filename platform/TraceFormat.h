#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The numbers of a trace line; inline, as every line has some.
namespace trace_format {

// Room for INT_MIN, the longest.
inline constexpr std::size_t kIntRoom = 11;

// Decimal; returns the end.
inline char* putInt(char* out, std::int32_t value) noexcept {
  return std::to_chars(out, out + kIntRoom, value).ptr;
}

// "00" "01" ... "FF". The colours keep a table: std::to_chars with
// padding and upper case measured seven times slower (sivia-bench,
// BM_TraceNumbers/1).
inline constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = kHex[i >> 4];
    pairs[2 * i + 1] = kHex[i & 0xFu];
  }
  return pairs;
}();

// The low 24 bits, as 0x and six upper-case hex digits; returns the end.
inline char* putColor(char* out, std::int32_t color) noexcept {
  const auto c = static_cast<std::uint32_t>(color);
  out[0] = '0';
  out[1] = 'x';
  std::memcpy(out + 2, &kHexPairs[2 * ((c >> 16) & 0xFFu)], 2);
  std::memcpy(out + 4, &kHexPairs[2 * ((c >> 8) & 0xFFu)], 2);
  std::memcpy(out + 6, &kHexPairs[2 * (c & 0xFFu)], 2);
  return out + 8;
}

}  // namespace trace_format
