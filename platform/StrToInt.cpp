#include "platform/StrToInt.h"

#include <charconv>
#include <string>
#include <system_error>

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
  // from_chars reads an optional minus and the digits; a plus is ours.
  if (begin < end && text[begin] == '+') {
    ++begin;
    if (begin == end || !isAsciiDigit(text[begin])) {
      return std::nullopt;
    }
  }
  int value = 0;
  const char* const last = text.data() + end;
  const auto [stop, error] = std::from_chars(text.data() + begin, last, value);
  if (error != std::errc() || stop != last) {
    return std::nullopt;
  }
  return value;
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
