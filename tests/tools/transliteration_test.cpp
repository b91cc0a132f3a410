// UTF-8 to code page 437: kept letters, close letters, the free-text fall-back, validity.
#include "tools/gazetteer/transliteration.hpp"

#include <gtest/gtest.h>

namespace mirelka::gazetteer {
namespace {

struct NameCase {
  const char* utf8;
  const char* cp437;  // nullptr: no code page 437 form
  bool transliterated;
};

TEST(Transliteration, PlaceNames) {
  const NameCase cases[] = {
      {"Bonn", "Bonn", false},
      {"Zürich", "Z\x81rich", false},
      {"Kraków", "Krak\xA2w", false},
      {"Ñuñoa", "\xA5u\xA4oa", false},
      // Decomposition gives the base letter.
      {"České Budějovice", "Cesk\x82 Budejovice", true},
      {"Győr", "Gyor", true},
      {"Şanlıurfa", "Sanliurfa", true},
      // Ours, where decomposition has no base letter.
      {"Łódź",
       "L\xA2"
       "dz",
       true},
      {"Tromsø", "Troms\x94", true},
      {"Œuilly", "OEuilly", true},
      {"Þórshöfn",
       "Th\xA2rsh\x94"
       "fn",
       true},
      {"Đakovo", "Dakovo", true},
      {"Saint‐Denis’", "Saint-Denis'", true},
      // Compatibility forms.
      {"ﬁnland", "finland", true},
      // A letter followed by its combining accent is the code page's accented letter.
      {"Zu\u0308rich", "Z\x81rich", false},
      // White space: runs become one blank, none at either end.
      {"  Bad\t\u00A0 Ems  ", "Bad Ems", false},
      // No close letter: the caller falls back to another name.
      {"北京", nullptr, false},
      {"Αθήνα", nullptr, false},
      {"Bad\x01"
       "Ems",
       nullptr, false},
      {"", nullptr, false},
      {" \t ", nullptr, false},
      {"Z\xC3", nullptr, false},  // not UTF-8
  };
  Cp437Converter converter;
  for (const auto& c : cases) {
    const auto result = converter.PlaceName(c.utf8);
    if (c.cp437 == nullptr) {
      EXPECT_FALSE(result) << c.utf8;
      continue;
    }
    ASSERT_TRUE(result) << c.utf8;
    EXPECT_EQ(result->bytes, c.cp437) << c.utf8;
    EXPECT_EQ(result->transliterated, c.transliterated) << c.utf8;
  }
}

TEST(Transliteration, FreeTextKeepsEveryCharacterInPlace) {
  struct TextCase {
    const char* utf8;
    const char* cp437;
    std::size_t unmapped;
  };
  const TextCase cases[] = {
      {"Zürich", "Z\x81rich", 0},
      {"", "", 0},
      {"  two  blanks  ", "  two  blanks  ", 0},
      {"a\tb", "a b", 0},
      {"Łódź 北京",
       "L\xA2"
       "dz ??",
       2},
      // Control characters never reach the file: CR would end a line, 0x1A the data.
      {"a\rb\x1A"
       "c\x7F"
       "d\u0085e",
       "a?b?c?d?e", 4},
      {"½ ° ■ \u00A0", "\xAB \xF8 \xFE \xFF", 0},
      // Symbols the code page draws in its lower half are still not written there.
      {"☺♪", "??", 2},
  };
  Cp437Converter converter;
  for (const auto& c : cases) {
    const auto result = converter.FreeText(c.utf8);
    ASSERT_TRUE(result) << c.utf8;
    EXPECT_EQ(result->bytes, c.cp437) << c.utf8;
    EXPECT_EQ(result->unmapped, c.unmapped) << c.utf8;
  }
  EXPECT_FALSE(converter.FreeText("ab\xFF"));
}

TEST(Transliteration, Utf8Validity) {
  const std::pair<const char*, bool> cases[] = {
      {"plain ASCII, long enough for the eight-byte steps", true},
      {"Zürich 北京 😀", true},
      {"\xC3", false},              // cut short
      {"\x80", false},              // continuation without a lead
      {"\xC0\x80", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"0123456789abcdef\xFE", false},  // after a run of ASCII
  };
  for (const auto& [bytes, valid] : cases) EXPECT_EQ(IsValidUtf8(bytes), valid) << bytes;
}

}  // namespace
}  // namespace mirelka::gazetteer
