#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

// An enum's keywords, as command lines, problem files and exports spell
// them, kept in one table per enum: its keyword, its parse and the list of
// what is accepted all read that table, so none can drift from the others.

template <class Enum, std::size_t N>
using NameTable = std::array<std::pair<Enum, std::string_view>, N>;

// The keyword of value, a NUL-terminated literal; the first row's for a
// value the table lacks.
template <class Enum, std::size_t N>
[[nodiscard]] constexpr const char* keywordOf(const NameTable<Enum, N>& table,
                                              Enum value) noexcept {
  for (const auto& [v, name] : table) {
    if (v == value) {
      return name.data();
    }
  }
  return table[0].second.data();
}

// The value whose keyword is exactly text; none for any other text.
template <class Enum, std::size_t N>
[[nodiscard]] constexpr std::optional<Enum> parseKeyword(const NameTable<Enum, N>& table,
                                                         std::string_view text) noexcept {
  for (const auto& [v, name] : table) {
    if (name == text) {
      return v;
    }
  }
  return std::nullopt;
}

namespace names_detail {

template <const auto& kTable, char kQuote>
constexpr std::size_t orListSize() {
  const std::size_t n = kTable.size();
  std::size_t size = 0;
  for (const auto& row : kTable) {
    size += row.second.size() + (kQuote != '\0' ? 2 : 0);
  }
  // ", " between all but the last two, " or " before the last.
  return size + (n > 2 ? 2 * (n - 2) : 0) + (n > 1 ? 4 : 0);
}

template <const auto& kTable, char kQuote>
constexpr auto orListChars() {
  std::array<char, orListSize<kTable, kQuote>() + 1> out{};
  std::size_t at = 0;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      out[at++] = c;
    }
  };
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (i > 0) {
      put(i + 1 == kTable.size() ? " or " : ", ");
    }
    if (kQuote != '\0') {
      out[at++] = kQuote;
    }
    put(kTable[i].second);
    if (kQuote != '\0') {
      out[at++] = kQuote;
    }
  }
  out[at] = '\0';
  return out;
}

template <const auto& kTable, char kQuote>
inline constexpr auto kOrListChars = orListChars<kTable, kQuote>();

}  // namespace names_detail

// "a or b", "a, b or c": the keywords of kTable in its order, each between
// kQuote when one is given; what a refusal says is accepted.
template <const auto& kTable, char kQuote = '\0'>
inline constexpr const char* kOrList = names_detail::kOrListChars<kTable, kQuote>.data();
