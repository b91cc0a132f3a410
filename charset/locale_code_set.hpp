// The locale's code set: how command-line arguments and typed bytes are read, and how the
// code page's glyphs are written on the terminal and in plain lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirelka::charset {

// True when `name` (a locale or code set name) names UTF-8, in any spelling and case.
bool NamesUtf8(std::string_view name);

// How each code of code page 437 is written: at most four bytes, never a control byte.
struct Glyph {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};
using GlyphTable = std::array<Glyph, 256>;

class LocaleCodeSet {
 public:
  // The code set the environment's locale names (LC_ALL, LC_CTYPE, LANG): nl_langinfo's
  // CODESET where the locale is installed, otherwise the part of the name after the dot
  // (a locale named but not installed here, common over ssh, still tells what the user's
  // terminal speaks). The program's own locale stays C.
  static LocaleCodeSet FromEnvironment();
  // `name` as iconv knows it ("UTF-8", "ISO-8859-1"); empty or unknown: plain ASCII.
  explicit LocaleCodeSet(std::string name);

  const std::string& Name() const { return name_; }
  bool Utf8() const { return utf8_; }

  // Text as UTF-8: itself when it is valid UTF-8 (terminals speak it whatever the locale
  // says), otherwise read in the code set through iconv (in Latin-1 where the code set is
  // ASCII, as in the C locale); nothing where neither reads it.
  std::optional<std::string> ToUtf8(std::string_view bytes) const;
  // The character a byte from 0x80 up stands for on its own in a code set of one byte a
  // character (ISO-8859-1: 0xFC is ü; Latin-1 where the code set is ASCII); nothing in
  // UTF-8 and where the byte is none.
  std::optional<char32_t> ByteCharacter(std::uint8_t byte) const;
  // Each code's glyph: in UTF-8 the glyph itself; in another code set its own letter
  // where it has one as a single printable byte (ü, °, ½ in ISO-8859-1), otherwise a
  // printable ASCII look-alike.
  const GlyphTable& Glyphs() const { return glyphs_; }

 private:
  std::string name_;
  std::string input_name_;     // the code set bytes are read in: name_, or Latin-1 for ASCII
  bool input_latin1_ = false;  // input_name_ is Latin-1, read without iconv
  bool utf8_ = false;
  std::array<char32_t, 128> high_bytes_{};  // by byte - 0x80; 0 where the byte is none
  GlyphTable glyphs_{};
};

}  // namespace mirelka::charset
