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

// The C library's reading of a decimal integer, which skips leading white
// space and takes a sign; what it leaves must be white space alone, and the
// value must fit 32 bits.
std::optional<long long> reference(std::string_view s) {
  const std::string text(s);  // NUL-terminated; an embedded NUL ends the number
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || errno == ERANGE) {
    return std::nullopt;
  }
  for (const char* rest = end; rest != text.c_str() + text.size(); ++rest) {
    if (std::isspace(static_cast<unsigned char>(*rest)) == 0 || *rest == '\0') {
      return std::nullopt;
    }
  }
  if (v < INT32_MIN || v > INT32_MAX) {
    return std::nullopt;
  }
  return v;
}

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> got = tryStrToInt(text);
  const std::optional<long long> want = reference(text);
  if (got.has_value() != want.has_value() || (got && *got != *want)) {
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
    const std::string expected = "'" + std::string(text) + "' is not a valid integer value";
    if (e.Message() != expected) {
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
