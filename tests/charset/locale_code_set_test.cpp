// The locale's code set: how bytes are read in it and how the code page's glyphs are
// written in it.
#include "charset/locale_code_set.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirelka::charset {
namespace {

std::string GlyphOf(const LocaleCodeSet& code_set, unsigned code) {
  const Glyph& glyph = code_set.Glyphs()[code];
  return std::string(glyph.bytes.data(), glyph.length);
}

TEST(LocaleCodeSet, GlyphsInEachCodeSet) {
  const struct {
    const char* name;
    unsigned code;
    std::string written;
  } cases[] = {
      {"UTF-8", 0x81, "\xc3\xbc"},      // ü
      {"UTF-8", 0x01, "\xe2\x98\xba"},  // ☺
      {"ISO-8859-1", 0x81, "\xfc"},     // ü: the code set's own letter
      {"ISO-8859-1", 0xF8, "\xb0"},     // °
      {"ISO-8859-1", 0xAB, "\xbd"},     // ½
      {"ISO-8859-1", 0xFE, "#"},        // ■ it lacks: the look-alike
      {"ISO-8859-1", 0x41, "A"},        // ASCII as itself
      {"ISO-8859-2", 0x81, "\xfc"},     // ü has a place in Latin-2 too
      {"ISO-8859-2", 0x84, "\xe4"},     // ä
      {"ISO-8859-2", 0x86, "a"},        // å it lacks
      {"ANSI_X3.4-1968", 0x81, "u"},    // the C locale: look-alikes only
      {"", 0x81, "u"},
      {"no-such-code-set", 0x81, "u"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlyphOf(LocaleCodeSet(c.name), c.code), c.written) << c.name << " " << c.code;
  }
  // Never a control byte, C1 ones included, in any code set.
  for (const char* name : {"UTF-8", "ISO-8859-1", "ISO-8859-15", "CP1252", "KOI8-R", ""}) {
    const LocaleCodeSet code_set(name);
    if (code_set.Utf8()) continue;
    for (unsigned code = 0; code < 256; ++code) {
      for (const char ch : GlyphOf(code_set, code)) {
        const auto byte = static_cast<unsigned char>(ch);
        EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0))
            << name << " " << code;
      }
    }
  }
}

TEST(LocaleCodeSet, BytesReadInTheCodeSet) {
  EXPECT_EQ(LocaleCodeSet("ISO-8859-1").ByteCharacter(0xFC), U'ü');
  EXPECT_EQ(LocaleCodeSet("ISO-8859-2").ByteCharacter(0xA3), U'Ł');
  EXPECT_EQ(LocaleCodeSet("ISO-8859-1").ByteCharacter(0x85), std::nullopt);  // C1
  EXPECT_EQ(LocaleCodeSet("UTF-8").ByteCharacter(0xFC), std::nullopt);
  // ASCII says nothing of the upper half: Latin-1, the common 8-bit code set.
  EXPECT_EQ(LocaleCodeSet("ANSI_X3.4-1968").ByteCharacter(0xFC), U'ü');

  EXPECT_EQ(LocaleCodeSet("ISO-8859-2").ToUtf8("\xa3\xf3\x64\xbc"), "Łódź");
  EXPECT_EQ(LocaleCodeSet("ISO-8859-2").ToUtf8("Łódź"), "Łódź");  // UTF-8 stays UTF-8
  EXPECT_EQ(LocaleCodeSet("UTF-8").ToUtf8("\xfc"), std::nullopt);
  EXPECT_TRUE(NamesUtf8("de_DE.utf8"));
  EXPECT_FALSE(NamesUtf8("de_DE.ISO-8859-1"));
}

}  // namespace
}  // namespace mirelka::charset
