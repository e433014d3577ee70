// The text-to-integer conversion against the C library's strtoll with the
// 32-bit range: optional white space around an optional sign and decimal
// digits.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/StrToInt.h"

namespace {

enum class Reading { Value, OutOfRange, NotAnInteger };

// The C library's reading of a decimal integer, which skips leading white
// space and takes a sign; what it leaves must be white space alone, and the
// value must fit 32 bits, else the text is out of range.
Reading reference(std::string_view s, long long& value) {
  const std::string text(s);  // NUL-terminated; an embedded NUL ends the number
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) {
    return Reading::NotAnInteger;
  }
  for (const char* rest = end; rest != text.c_str() + text.size(); ++rest) {
    if (std::isspace(static_cast<unsigned char>(*rest)) == 0 || *rest == '\0') {
      return Reading::NotAnInteger;
    }
  }
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    return Reading::OutOfRange;
  }
  return Reading::Value;
}

std::size_t codePoints(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return n;
}

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> got = tryStrToInt(text);
  long long wanted = 0;
  const Reading want = reference(text, wanted);
  if (got.has_value() != (want == Reading::Value) || (got && *got != wanted)) {
    fail("tryStrToInt disagrees with the grammar", text);
  }
  try {
    const int v = StrToInt(text);
    if (!got || v != *got) {
      fail("StrToInt accepted what tryStrToInt rejected", text);
    }
  } catch (const EConvertError& e) {
    if (got) {
      fail("StrToInt rejected an integer", text);
    }
    const std::string reason = want == Reading::OutOfRange
                                   ? "' is out of the integer range -2147483648 to 2147483647"
                                   : "' is not a valid integer value";
    const std::string& m = e.Message();
    // Short texts are quoted whole; longer ones by their ends, as short.
    const bool whole = codePoints(text) <= kQuotedCodePoints;
    if (whole ? m != "'" + std::string(text) + reason
              : m.size() < reason.size() ||
                    m.compare(m.size() - reason.size(), reason.size(), reason) != 0 ||
                    codePoints(m) != 1 + kQuotedCodePoints + codePoints(reason)) {
      fail("unexpected conversion message", text);
    }
  }

  // Every 32-bit value's decimal text reads back as itself; one beyond fails.
  if (size >= 4) {
    std::int32_t n;
    std::memcpy(&n, data, sizeof n);
    const std::string decimal = std::to_string(n);
    if (tryStrToInt(decimal) != n) {
      fail("a 32-bit value did not read back", decimal);
    }
    const long long beyond = n < 0 ? -2147483649LL - (n & 0xFF) : 2147483648LL + (n & 0xFF);
    if (tryStrToInt(std::to_string(beyond))) {
      fail("a value out of range was accepted", std::to_string(beyond));
    }
  }
  return 0;
}
