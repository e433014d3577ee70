#pragma once

#include <string>
#include <string_view>

// "1 measurement", "6 measurements": a count and its noun, plural unless the
// count is 1. For nouns whose plural adds an s.
[[nodiscard]] inline std::string counted(long long n, std::string_view noun) {
  std::string text = std::to_string(n);
  text += ' ';
  text += noun;
  if (n != 1) {
    text += 's';
  }
  return text;
}
