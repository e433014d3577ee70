#include "platform/StrToInt.h"

#include <cstdint>
#include <string>

#include "platform/Exception.h"

namespace {

constexpr bool isAsciiSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool isAsciiDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int> tryStrToInt(std::string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isAsciiSpace(text[begin])) {
    ++begin;
  }
  while (end > begin && isAsciiSpace(text[end - 1])) {
    --end;
  }
  bool negative = false;
  if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
    negative = text[begin] == '-';
    ++begin;
  }
  if (begin == end) {
    return std::nullopt;
  }
  // The magnitude of INT_MIN; stopping as soon as it is passed keeps any
  // number of digits from overflowing.
  constexpr std::uint64_t kLimit = 2147483648u;
  std::uint64_t magnitude = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (!isAsciiDigit(c)) {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    if (magnitude > kLimit) {
      return std::nullopt;
    }
  }
  if (negative) {
    return static_cast<int>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude == kLimit) {
    return std::nullopt;
  }
  return static_cast<int>(magnitude);
}

int StrToInt(std::string_view text) {
  if (const std::optional<int> value = tryStrToInt(text)) {
    return *value;
  }
  std::string message;
  message.reserve(text.size() + 32);
  message += '\'';
  message += text;
  message += "' is not a valid integer value";
  throw EConvertError(message);
}
