#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The formattings that the trace does not use, timed against those it does
// (trace_format): integers by hand with a digit-pair table, as the trace
// had them, and colours through std::to_chars.
namespace rejected {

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

// The colour through std::to_chars, padded and upper-cased.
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

}  // namespace rejected
