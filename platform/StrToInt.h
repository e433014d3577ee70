#pragma once

#include <optional>
#include <string_view>

// Decimal integer text: optional surrounding ASCII white space, an optional
// sign, one or more ASCII digits, within the 32-bit range. nullopt otherwise.
[[nodiscard]] std::optional<int> tryStrToInt(std::string_view text) noexcept;

// As tryStrToInt; throws EConvertError "'<text>' is not a valid integer value"
// for anything else. text is UTF-8.
[[nodiscard]] int StrToInt(std::string_view text);
