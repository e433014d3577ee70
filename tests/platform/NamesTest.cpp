// An enum's keywords from its one table: the keyword, its parse and the
// list of what is accepted.
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/Names.h"

namespace {

// Keywords of a three-entry table go from value to text and back, and near misses must parse to
// nullopt; tables of two and one entries serve only to check how the list is joined at shorter
// lengths.
enum class Colour { Red, Green, Blue };

constexpr NameTable<Colour, 3> kColours{{
    {Colour::Red, "red"},
    {Colour::Green, "green"},
    {Colour::Blue, "light-blue"},
}};
constexpr NameTable<Colour, 2> kTwo{{{Colour::Red, "red"}, {Colour::Blue, "blue"}}};
constexpr NameTable<Colour, 1> kOne{{{Colour::Green, "green"}}};

TEST(Names, EachKeywordParsesBackToItsValue) {
  for (const auto& [value, name] : kColours) {
    EXPECT_EQ(keywordOf(kColours, value), name);
    EXPECT_EQ(parseKeyword(kColours, keywordOf(kColours, value)), value);
  }
}

TEST(Names, OnlyTheExactKeywordParses) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal, so "red\0"sv has four characters; built from a
  // plain char pointer it would end at the NUL and equal the valid "red".
  for (const std::string_view text :
       {""sv, "Red"sv, "re"sv, "reds"sv, " red"sv, "red "sv, "light blue"sv, "red\0"sv}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseKeyword(kColours, text), std::nullopt);
  }
}

TEST(Names, TheAcceptedListNamesEveryKeywordInOrder) {
  EXPECT_STREQ(kOrList<kColours>, "red, green or light-blue");
  // The extra parentheses keep the macro from splitting its arguments at the template's comma.
  EXPECT_STREQ((kOrList<kColours, '"'>), "\"red\", \"green\" or \"light-blue\"");
  EXPECT_STREQ(kOrList<kTwo>, "red or blue");
  EXPECT_STREQ((kOrList<kTwo, '\''>), "'red' or 'blue'");
  EXPECT_STREQ(kOrList<kOne>, "green");
}

}  // namespace
