// Code page 437 text written out as the locale's text (UTF-8 glyphs, or the code set's own
// letters and printable ASCII look-alikes): buffered, never a raw control byte, write
// errors failures.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "charset/locale_code_set.hpp"

namespace mirelka::lookup {

// The longest text a code becomes (UTF-8 of a glyph in the Basic Multilingual Plane).
inline constexpr std::size_t kLongestGlyph = 3;

// Writes `cp437` as text at `out`, which has room for kLongestGlyph bytes per code and one
// more: every code as its glyph (control codes too: 0x01 is a smiley, 0x09 a circle), in
// the locale's form from `table`. Returns the end of what was written.
char* DecodeInto(char* out, std::string_view cp437, const charset::GlyphTable& table);
// DecodeInto, then a line feed (room for one more byte).
char* WriteTextLine(char* out, std::string_view cp437, const charset::GlyphTable& table);

class TextOutput {
 public:
  // `glyphs` must outlive the output.
  TextOutput(int fd, const charset::GlyphTable& glyphs);
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // The text decoded, then a line feed. Written in large blocks.
  void WriteLine(std::string_view cp437);
  // Bytes that already are the locale's text.
  void WriteRaw(std::string_view text);
  // The same for a large block: after what is buffered, in one write of its own.
  void WriteBlock(std::string_view text);
  // Writes what is buffered. A failing write is a failure (the number for its error);
  // what is left of the buffer is then dropped.
  void Flush();
  const charset::GlyphTable& glyphs() const { return glyphs_; }

 private:
  // Makes room for `size` more bytes, writing out what is buffered when needed.
  char* Room(std::size_t size);

  int fd_;
  const charset::GlyphTable& glyphs_;
  // Allocated at its full size and never filled or cleared: only the pages written to
  // are ever touched (a short lookup writes one).
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;  // the bytes of buffer_ still to write
};

}  // namespace mirelka::lookup
