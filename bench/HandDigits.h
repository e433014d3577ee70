#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// The trace's number formatting as it was written by hand, with digit-pair
// tables: the yardstick that std::to_chars in trace_format is timed against.
namespace hand_digits {

inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

inline int decimalDigits(std::uint32_t v) noexcept {
  int n = 1;
  while (v >= 10000) {
    v /= 10000;
    n += 4;
  }
  return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

inline char* putInt(char* out, std::int32_t value) noexcept {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char* const end = out + decimalDigits(magnitude);
  char* p = end;
  while (magnitude >= 100) {
    const std::uint32_t pair = magnitude % 100;
    magnitude /= 100;
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * pair], 2);
  }
  if (magnitude >= 10) {
    std::memcpy(p - 2, &kDigitPairs[2 * magnitude], 2);
  } else {
    p[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

inline constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t i = 0; i < 256; ++i) {
    pairs[2 * i] = kHex[i >> 4];
    pairs[2 * i + 1] = kHex[i & 0xFu];
  }
  return pairs;
}();

inline char* putColor(char* out, std::int32_t color) noexcept {
  const auto c = static_cast<std::uint32_t>(color);
  out[0] = '0';
  out[1] = 'x';
  std::memcpy(out + 2, &kHexPairs[2 * ((c >> 16) & 0xFFu)], 2);
  std::memcpy(out + 4, &kHexPairs[2 * ((c >> 8) & 0xFFu)], 2);
  std::memcpy(out + 6, &kHexPairs[2 * (c & 0xFFu)], 2);
  return out + 8;
}

}  // namespace hand_digits
