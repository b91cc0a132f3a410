// Code page 437: the glyph of every code as Unicode, the way back from Unicode, UTF-8
// encoding and decoding, and plain-ASCII look-alikes for terminals without UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirelka::console {

// The standard glyph of a CP437 code: 0x01 is ☺, 0x7F ⌂, 0xFE ■; 0x00 shows as a blank.
char32_t Cp437Glyph(std::uint8_t code);
// A printable ASCII look-alike of a CP437 code (never a control byte).
char AsciiLookAlike(std::uint8_t code);
// The CP437 code of a Unicode character: ASCII as itself (controls included), any other
// character by its glyph; nothing where code page 437 lacks it.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t ch);

// The number of bytes of the UTF-8 form of `ch` (1 to 4).
std::size_t Utf8Length(char32_t ch);
// Writes the UTF-8 form of `ch` at `out` (room for 4 bytes); returns its length.
std::size_t EncodeUtf8(char32_t ch, char* out);
// Appends the UTF-8 form of `ch`.
void AppendUtf8(std::string& out, char32_t ch);
// Decodes one UTF-8 character at the start of `bytes`: its code point and length, or
// nothing when the bytes do not begin with a complete valid sequence.
struct Utf8Char {
  char32_t ch;
  std::size_t length;
};
std::optional<Utf8Char> DecodeUtf8(std::string_view bytes);
// Whether `bytes` could still become a valid UTF-8 character with more bytes.
bool IsUtf8Prefix(std::string_view bytes);

}  // namespace mirelka::console
