#pragma once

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

// The low 24 bits, as 0x and six upper-case hex digits; returns the end.
inline char* putColor(char* out, std::int32_t color) noexcept {
  const auto rgb = static_cast<std::uint32_t>(color) & 0xFFFFFFu;
  char digits[6];
  const char* end = std::to_chars(digits, digits + 6, rgb, 16).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  out[0] = '0';
  out[1] = 'x';
  out += 2;
  std::memset(out, '0', 6 - count);
  for (std::size_t i = 0; i < count; ++i) {
    const char c = digits[i];
    out[6 - count + i] = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out + 6;
}

}  // namespace trace_format
