// Tests of the code page 437 tables, UTF-8 and the ASCII look-alikes.
#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace mirelka::console {
namespace {

TEST(Cp437, GlyphsOfTheCodesTheProgramAndTerminalsCareAbout) {
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
      {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
      {0x7F, U'\u2302'}, {0x81, U'\u00FC'}, {0x84, U'\u00E4'}, {0x8E, U'\u00C4'}, {0x94, U'\u00F6'},
      {0x99, U'\u00D6'}, {0x9A, U'\u00DC'}, {0x9B, U'\u00A2'}, {0xA4, U'\u00F1'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437Glyph(c.code), c.glyph) << int{c.code};
}

TEST(Cp437, NoGlyphIsAControlAndEachCodeHasItsOwn) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F)) << code;
    // 0 and 32 both show as a blank; every other code is told apart.
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << code;
    }
  }
}

TEST(Cp437, UnicodeMapsBackToTheCode) {
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(byte)), byte) << code;
  }
  // ASCII as itself, controls included; characters code page 437 lacks give nothing.
  EXPECT_EQ(Cp437FromUnicode(U'\r'), 13);
  EXPECT_EQ(Cp437FromUnicode(U'\x7F'), 0x7F);
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(Cp437FromUnicode(U'\u00C0'), std::nullopt);  // A with grave
  EXPECT_EQ(Cp437FromUnicode(U'\U0001F600'), std::nullopt);
}

TEST(Cp437, AsciiLookAlikesArePrintable) {
  for (int code = 0; code < 256; ++code) {
    const char c = AsciiLookAlike(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << code;
    if (code >= 0x20 && code <= 0x7E) {
      EXPECT_EQ(c, static_cast<char>(code));
    }
  }
  const struct {
    std::uint8_t code;
    char ascii;
  } cases[] = {{0x00, ' '}, {0x8E, 'A'}, {0x81, 'u'}, {0x9A, 'U'}, {0xE1, 's'}, {0xB3, '|'},
               {0xC4, '-'}, {0xDA, '+'}, {0xC5, '+'}, {0xB5, '+'}, {0xC7, '+'}, {0xFE, '#'}};
  for (const auto& c : cases) EXPECT_EQ(AsciiLookAlike(c.code), c.ascii) << int{c.code};
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
  const struct {
    char32_t ch;
    const char* bytes;
  } cases[] = {{U'A', "A"},
               {U'\u00FC', "\xC3\xBC"},
               {U'\u07FF', "\xDF\xBF"},
               {U'\u2500', "\xE2\x94\x80"},
               {U'\uFFFD', "\xEF\xBF\xBD"},
               {U'\U0001F600', "\xF0\x9F\x98\x80"},
               {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.ch);
    EXPECT_EQ(out, c.bytes);
    const auto decoded = DecodeUtf8(std::string(c.bytes) + "tail");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->ch, c.ch);
    EXPECT_EQ(decoded->length, out.size());
  }
}

TEST(Utf8, RejectsBrokenSequencesAndKnowsPrefixes) {
  const struct {
    const char* bytes;
    bool prefix;  // could still become a character
  } invalid[] = {
      {"", true},
      {"\xE2", true},
      {"\xE2\x94", true},
      {"\xF0\x9F\x98", true},
      {"\x80", false},              // a continuation byte alone
      {"\xC0\x80", false},          // overlong
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x80\x80", false},      // overlong
      {"\xF0\x80\x80\x80", false},  // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE2"
       "A",
       false},
      {"\xFF", false},
  };
  for (const auto& c : invalid) {
    EXPECT_FALSE(DecodeUtf8(c.bytes).has_value()) << c.bytes;
    EXPECT_EQ(IsUtf8Prefix(c.bytes), c.prefix) << c.bytes;
  }
  // A complete character is no longer a prefix.
  EXPECT_FALSE(IsUtf8Prefix("A"));
  EXPECT_FALSE(IsUtf8Prefix("\xE2\x94\x80"));
}

}  // namespace
}  // namespace mirelka::console
