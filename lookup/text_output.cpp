// Code page 437 text written out as the locale's text.
#include "lookup/text_output.hpp"

#include <array>
#include <cstring>

#include "console/cp437.hpp"
#include "console/write_all.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"

namespace mirelka::lookup {

namespace {

// Lines are gathered up to this size before one write.
constexpr std::size_t kBlockSize = 64 * 1024;

struct Glyph {
  std::array<char, 4> bytes{};
  std::size_t length = 0;
};

using GlyphTable = std::array<Glyph, 256>;

GlyphTable MakeTable(bool utf8) {
  GlyphTable table{};
  for (std::size_t code = 0; code < table.size(); ++code) {
    std::string text;
    const auto byte = static_cast<std::uint8_t>(code);
    if (utf8) {
      console::AppendUtf8(text, console::Cp437Glyph(byte));
    } else {
      text.push_back(console::AsciiLookAlike(byte));
    }
    table[code].length = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) table[code].bytes[i] = text[i];
  }
  return table;
}

const GlyphTable& TableFor(bool utf8) {
  static const GlyphTable utf8_table = MakeTable(true);
  static const GlyphTable ascii_table = MakeTable(false);
  return utf8 ? utf8_table : ascii_table;
}

}  // namespace

char* DecodeInto(char* out, std::string_view cp437, bool utf8) {
  const GlyphTable& table = TableFor(utf8);
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Printable ASCII is itself in both forms: the common case goes straight through.
    if (code - 0x20u < 0x5Fu) {
      *out++ = c;
    } else {
      // Always the table's four bytes (hence the one spare), then on by the glyph's length.
      const Glyph& glyph = table[code];
      std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
      out += glyph.length;
    }
  }
  return out;
}

TextOutput::TextOutput(int fd, bool utf8) : fd_(fd), utf8_(utf8), buffer_(kBlockSize, '\0') {}

char* TextOutput::Room(std::size_t size) {
  if (buffer_.size() - used_ < size) {
    Flush();
    if (buffer_.size() < size) buffer_.resize(size);
  }
  return buffer_.data() + used_;
}

void TextOutput::WriteLine(std::string_view cp437) {
  char* start = Room(cp437.size() * kLongestGlyph + 2);
  char* end = DecodeInto(start, cp437, utf8_);
  *end++ = '\n';
  used_ += static_cast<std::size_t>(end - start);
}

void TextOutput::WriteRaw(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void TextOutput::Flush() {
  const int error = console::WriteAll(fd_, std::string_view(buffer_.data(), used_));
  used_ = 0;
  if (error != 0)
    failure::RaiseFailure(failure::FailureForErrno(error), failure::site::kWritePlainOutput);
}

}  // namespace mirelka::lookup
