// Code page 437 text written out as the locale's text.
#include "lookup/text_output.hpp"

#include <array>
#include <bit>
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

// The high bit of each byte of `word` that is not printable ASCII (0x20 to 0x7E), exactly:
// no borrow crosses from one byte into the next.
constexpr std::uint64_t NotPrintable(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  constexpr std::uint64_t kLow7 = ~kHigh;
  // Of the bytes below 0x80: one below 0x20 has no bit of 0x60 set, and 0x7F has all of
  // its low seven bits set; both tests are done on the low seven bits, which cannot carry
  // into the next byte.
  const std::uint64_t low = word & kLow7;
  const std::uint64_t has_0x60 = ((low & (0x60 * kOnes)) + kLow7) & kHigh;
  const std::uint64_t is_del = (low + kOnes) & kHigh;
  return (word & kHigh) | (~has_0x60 & kHigh) | is_del;
}

// The number of bytes in front of the first flagged one of a non-zero NotPrintable mask of
// a word loaded in memory order.
inline unsigned PrintablePrefix(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<unsigned>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<unsigned>(std::countl_zero(flags)) / 8;
  }
}

}  // namespace

char* DecodeInto(char* out, std::string_view cp437, const charset::GlyphTable& table) {
  const char* in = cp437.data();
  const char* const end = in + cp437.size();
  while (in != end) {
    // A run of printable ASCII (most of a place line) is itself in every form: copied 8
    // bytes at a time, the last word of a run whole too (the bytes after the run are
    // written over next).
    while (end - in >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, in, sizeof word);
      std::memcpy(out, &word, sizeof word);
      const std::uint64_t flags = NotPrintable(word);
      if (flags != 0) {
        const unsigned run = PrintablePrefix(flags);
        in += run;
        out += run;
        break;
      }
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
