// Code page 437 text written out as the locale's text.
#include "lookup/text_output.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "console/cp437.hpp"
#include "console/program_exit.hpp"
#include "lookup/failure_codes.hpp"
#include "lookup/failure_sites.hpp"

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

void AppendDecoded(std::string& out, std::string_view cp437, bool utf8) {
  const GlyphTable& table = TableFor(utf8);
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    // Printable ASCII is itself in both forms: the common case goes straight through.
    if (code >= 0x20 && code < 0x7F) {
      out.push_back(c);
    } else {
      const Glyph& glyph = table[code];
      out.append(glyph.bytes.data(), glyph.length);
    }
  }
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the shared descriptor non-blocking: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

TextOutput::TextOutput(int fd, bool utf8) : fd_(fd), utf8_(utf8) { buffer_.reserve(kBlockSize); }

void TextOutput::WriteLine(std::string_view cp437) {
  AppendDecoded(buffer_, cp437, utf8_);
  buffer_.push_back('\n');
  FlushIfFull();
}

void TextOutput::WriteRaw(std::string_view text) {
  buffer_.append(text);
  FlushIfFull();
}

void TextOutput::FlushIfFull() {
  if (buffer_.size() >= kBlockSize) Flush();
}

void TextOutput::Flush() {
  const int error = WriteAll(fd_, buffer_);
  buffer_.clear();
  if (error != 0) RaiseFailure(FailureForErrno(error), site::kWritePlainOutput);
}

}  // namespace mirelka::lookup
