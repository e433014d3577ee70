// The text-to-integer conversion against an independent reading of its
// grammar: optional ASCII white space around an optional sign and decimal
// digits, within the 32-bit range.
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

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<long long> reference(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isSpace(s[b])) {
    ++b;
  }
  while (e > b && isSpace(s[e - 1])) {
    --e;
  }
  bool negative = false;
  if (b < e && (s[b] == '+' || s[b] == '-')) {
    negative = s[b] == '-';
    ++b;
  }
  if (b == e) {
    return std::nullopt;
  }
  long long v = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (s[i] < '0' || s[i] > '9') {
      return std::nullopt;
    }
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) {
      return std::nullopt;
    }
  }
  v = negative ? -v : v;
  if (v > 2147483647LL) {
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
