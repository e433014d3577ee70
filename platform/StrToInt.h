#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Decimal integer text: optional surrounding ASCII white space, an optional
// sign, one or more ASCII digits, within the 32-bit range. nullopt otherwise.
[[nodiscard]] std::optional<int> tryStrToInt(std::string_view text) noexcept;

// As tryStrToInt; throws EConvertError for anything else: "'<text>' is not a
// valid integer value", or for decimal integer text beyond the 32-bit range
// "'<text>' is out of the integer range -2147483648 to 2147483647". A text
// of more than kQuotedCodePoints code points is quoted with its middle left
// out (an ellipsis), so that a pasted page still makes a short message. text
// is UTF-8.
[[nodiscard]] int StrToInt(std::string_view text);

inline constexpr std::size_t kQuotedCodePoints = 40;
