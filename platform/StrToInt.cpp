#include "platform/StrToInt.h"

#include <charconv>
#include <cstddef>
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

// What the text is: an integer in range, integer text out of range, or not
// an integer at all.
enum class Reading { Value, OutOfRange, NotAnInteger };

Reading read(std::string_view text, int& value) noexcept {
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
      return Reading::NotAnInteger;
    }
  }
  const char* const last = text.data() + end;
  const auto [stop, error] = std::from_chars(text.data() + begin, last, value);
  if (stop != last) {
    return Reading::NotAnInteger;
  }
  if (error == std::errc::result_out_of_range) {
    return Reading::OutOfRange;
  }
  return error == std::errc() ? Reading::Value : Reading::NotAnInteger;
}

// UTF-8 continuation bytes; every other byte starts a code point (an
// invalid sequence counts byte by byte).
constexpr bool startsCodePoint(char c) noexcept {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The text as the message quotes it: whole, or its first and last code
// points around an ellipsis, kQuotedCodePoints in all.
std::string quoted(std::string_view text) {
  std::size_t codePoints = 0;
  for (const char c : text) {
    codePoints += startsCodePoint(c) ? 1 : 0;
  }
  std::string out = "'";
  if (codePoints <= kQuotedCodePoints) {
    out += text;
  } else {
    constexpr std::size_t kHead = kQuotedCodePoints / 2;
    constexpr std::size_t kTail = kQuotedCodePoints - kHead - 1;
    // Byte offsets of the code point after the head and of the tail's first.
    std::size_t headEnd = text.size();
    std::size_t tailBegin = text.size();
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (startsCodePoint(text[i])) {
        if (seen == kHead) {
          headEnd = i;
        }
        if (seen == codePoints - kTail) {
          tailBegin = i;
        }
        ++seen;
      }
    }
    out += text.substr(0, headEnd);
    out += "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
    out += text.substr(tailBegin);
  }
  out += '\'';
  return out;
}

}  // namespace

std::optional<int> tryStrToInt(std::string_view text) noexcept {
  int value = 0;
  if (read(text, value) != Reading::Value) {
    return std::nullopt;
  }
  return value;
}

int StrToInt(std::string_view text) {
  int value = 0;
  const Reading reading = read(text, value);
  if (reading == Reading::Value) {
    return value;
  }
  std::string message = quoted(text);
  message += reading == Reading::OutOfRange
                 ? " is out of the integer range -2147483648 to 2147483647"
                 : " is not a valid integer value";
  throw EConvertError(message);
}
