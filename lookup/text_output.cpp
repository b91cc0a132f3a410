// Code page 437 text written out as the locale's text.
#include "lookup/text_output.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/write_all.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"

namespace mirelka::lookup {

namespace {

// Lines are gathered up to this size before one write.
constexpr std::size_t kBlockSize = 64 * 1024;

// Whether each of the 8 bytes of `word` is printable ASCII (0x20 to 0x7E).
constexpr bool AllPrintable(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  // A byte with its high bit set is no ASCII; of the rest, one below 0x20 borrows into its
  // high bit when 0x20 is taken away, and 0x7F becomes 0 when XORed with it.
  const std::uint64_t below_space = (word - 0x20 * kOnes) & ~word;
  const std::uint64_t del = word ^ (0x7F * kOnes);
  const std::uint64_t is_del = (del - kOnes) & ~del;
  return ((word | below_space | is_del) & kHigh) == 0;
}

}  // namespace

char* DecodeInto(char* out, std::string_view cp437, const charset::GlyphTable& table) {
  const char* in = cp437.data();
  const char* const end = in + cp437.size();
  while (in != end) {
    // A run of printable ASCII (most of a place line) is itself in every form: copied 8
    // bytes at a time.
    while (end - in >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, in, sizeof word);
      if (!AllPrintable(word)) break;
      std::memcpy(out, in, sizeof word);
      in += 8;
      out += 8;
    }
    if (in == end) break;
    const char c = *in++;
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

char* WriteTextLine(char* out, std::string_view cp437, const charset::GlyphTable& table) {
  char* end = DecodeInto(out, cp437, table);
  *end++ = '\n';
  return end;
}

TextOutput::TextOutput(int fd, const charset::GlyphTable& glyphs)
    : fd_(fd), glyphs_(glyphs), buffer_(new char[kBlockSize]), capacity_(kBlockSize) {}

char* TextOutput::Room(std::size_t size) {
  if (capacity_ - used_ < size) {
    Flush();
    // Empty now: a larger buffer needs nothing of the old one.
    if (capacity_ < size) {
      buffer_.reset(new char[size]);
      capacity_ = size;
    }
  }
  return buffer_.get() + used_;
}

void TextOutput::WriteLine(std::string_view cp437) {
  char* start = Room(cp437.size() * kLongestGlyph + 2);
  used_ += static_cast<std::size_t>(WriteTextLine(start, cp437, glyphs_) - start);
}

void TextOutput::WriteRaw(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  used_ += text.size();
}

void TextOutput::WriteBlock(std::string_view text) {
  if (text.size() < kBlockSize) return WriteRaw(text);
  Flush();
  const int error = console::WriteAll(fd_, text);
  if (error != 0)
    failure::RaiseFailure(failure::FailureForErrno(error), failure::site::kWritePlainOutput);
}

void TextOutput::Flush() {
  const int error = console::WriteAll(fd_, std::string_view(buffer_.get(), used_));
  used_ = 0;
  if (error != 0)
    failure::RaiseFailure(failure::FailureForErrno(error), failure::site::kWritePlainOutput);
}

}  // namespace mirelka::lookup
