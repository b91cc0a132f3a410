// The locale's code set: how bytes are read in it and how the code page's glyphs are
// written in it.
#include "charset/locale_code_set.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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

// ASCII and Latin-1 are converted without iconv: each must read and write exactly as iconv
// does under another of its names for the same code set.
TEST(LocaleCodeSet, AsciiAndLatin1AsIconvHasThem) {
  const struct {
    const char* own;
    const char* through_iconv;
  } pairs[] = {
      {"ISO-8859-1", "IBM819"},
      {"latin1", "CP819"},
      {"ANSI_X3.4-1968", "ISO646-US"},
      {"US-ASCII", "ISO646-US"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.own);
    const LocaleCodeSet own(pair.own);
    const LocaleCodeSet reference(pair.through_iconv);
    for (unsigned code = 0; code < 256; ++code) {
      EXPECT_EQ(GlyphOf(own, code), GlyphOf(reference, code)) << code;
      const auto byte = static_cast<std::uint8_t>(code);
      EXPECT_EQ(own.ByteCharacter(byte), reference.ByteCharacter(byte)) << code;
      const char in[] = {static_cast<char>(byte), 'x'};
      EXPECT_EQ(own.ToUtf8(std::string_view(in, 2)), reference.ToUtf8(std::string_view(in, 2)))
          << code;
    }
  }
}

// The locale's settings, set for one test and put back as they were after it.
class LocaleSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const char* value = std::getenv(kNames[i]);
      saved_[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < kNames.size(); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::array<std::optional<std::string>, 3> saved_;
};

TEST_F(LocaleSettings, TheCodeSetOfTheDecidingSetting) {
  const struct {
    std::optional<std::string> lc_all, lc_ctype, lang;
    const char* code_set;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "ANSI_X3.4-1968"},  // the C locale
      {"", "", "", "ANSI_X3.4-1968"},
      {"C", std::nullopt, "C.UTF-8", "ANSI_X3.4-1968"},  // LC_ALL first
      {"POSIX", std::nullopt, std::nullopt, "ANSI_X3.4-1968"},
      {"", "C.UTF-8", "C", "UTF-8"},  // an empty one counts as unset
      {std::nullopt, std::nullopt, "C.utf8", "UTF-8"},
      {std::nullopt, std::nullopt, "xx_YY.UTF-8@euro", "UTF-8"},  // named, not installed
      {std::nullopt, std::nullopt, "xx_YY.ISO-8859-2", "ISO-8859-2"},
      {std::nullopt, "xx_YY", std::nullopt, ""},  // no code set in the name: ASCII
  };
  for (const auto& c : cases) {
    Set("LC_ALL", c.lc_all);
    Set("LC_CTYPE", c.lc_ctype);
    Set("LANG", c.lang);
    EXPECT_EQ(LocaleCodeSet::FromEnvironment().Name(), c.code_set)
        << c.lc_all.value_or("-") << " " << c.lc_ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

}  // namespace
}  // namespace mirelka::charset
