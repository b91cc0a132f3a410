// Code page 437 text written out as the locale's text.
#include "lookup/text_output.hpp"

#include <array>
#include <cstring>

#include "console/write_all.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"

namespace mirelka::lookup {

namespace {

// Lines are gathered up to this size before one write.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

char* DecodeInto(char* out, std::string_view cp437, const charset::GlyphTable& table) {
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Printable ASCII is itself in both forms: the common case goes straight through.
    if (code - 0x20u < 0x5Fu) {
      *out++ = c;
    } else {
      // Always the table's four bytes (hence the one spare), then on by the glyph's length.
      const charset::Glyph& glyph = table[code];
      std::memcpy(out, glyph.bytes.data(), glyph.bytes.size());
      out += glyph.length;
    }
  }
  return out;
}

TextOutput::TextOutput(int fd, const charset::GlyphTable& glyphs)
    : fd_(fd), glyphs_(glyphs), buffer_(kBlockSize, '\0') {}

char* TextOutput::Room(std::size_t size) {
  if (buffer_.size() - used_ < size) {
    Flush();
    if (buffer_.size() < size) buffer_.resize(size);
  }
  return buffer_.data() + used_;
}

void TextOutput::WriteLine(std::string_view cp437) {
  char* start = Room(cp437.size() * kLongestGlyph + 2);
  char* end = DecodeInto(start, cp437, glyphs_);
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
