// The gazetteer's line rules read one byte at a time, and the matching rule, as plainly as
// they are stated, to check the block-wise readers and the fast matcher against (in the
// fuzz target and the engine's tests). Nothing here comes from the code under test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::testing {

struct ReferenceLine {
  std::string text;
  std::uint64_t start = 0;  // file offset of its first byte
};

struct ReferenceScan {
  std::vector<ReferenceLine> lines;  // every line before the end or the failure
  int failure = 0;                   // 15 for an over-long line, the read's failure, or 0
  std::uint64_t failure_place = 0;   // offset of the over-long line
};

// The lines of `bytes` read one byte at a time. With `fail_from`, no byte from that offset
// on can be read: reading there gives the failure `read_failure` instead (unless the data
// ended before); a line end whose LF cannot be told is not complete.
inline ReferenceScan ReadReference(std::string_view bytes, std::size_t longest_line = 8174,
                                   std::size_t fail_from = std::string_view::npos,
                                   int read_failure = 0) {
  ReferenceScan scan;
  const std::size_t readable = std::min(fail_from, bytes.size());
  const bool fails = fail_from < bytes.size();
  std::size_t next = 0;
  // The end-of-file mark ends the data; a byte that cannot be read ends the reading.
  auto at_end = [&] { return next >= readable || bytes[next] == '\x1a'; };
  auto failed_here = [&] { return next >= readable && fails; };
  while (!at_end()) {
    ReferenceLine line;
    line.start = next;
    std::size_t length = 0;  // the line's bytes, taken out once it is complete
    bool complete = false;
    for (;;) {
      if (at_end()) break;
      const char byte = bytes[next];
      if (byte == '\r') {
        ++next;
        complete = true;
        if (failed_here()) complete = false;  // whether an LF follows cannot be told
        if (next < readable && bytes[next] == '\n') ++next;
        break;
      }
      ++length;
      ++next;
    }
    if (length > longest_line) {
      scan.failure = 15;
      scan.failure_place = line.start;
      return scan;
    }
    if (!complete && failed_here()) {
      scan.failure = read_failure;
      return scan;
    }
    line.text.assign(bytes.substr(line.start, length));
    scan.lines.push_back(std::move(line));
  }
  if (failed_here()) scan.failure = read_failure;
  return scan;
}

// The matching rule written out on its own: a-z and the seven accented small letters of
// code page 437 count as their capitals; an empty line never matches, an empty search
// text matches every other line; otherwise a plain substring search of the folded texts.
inline unsigned char ReferenceFold(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<unsigned char>(byte - 'a' + 'A');
  switch (byte) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0xA4:
      return 0xA5;  // ñ
    case 0x86:
      return 0x8F;  // å
    case 0x87:
      return 0x80;  // ç
    default:
      return byte;
  }
}

inline bool ReferenceMatches(std::string_view line, std::string_view search) {
  if (line.empty()) return false;
  if (search.empty()) return true;
  for (std::size_t at = 0; at + search.size() <= line.size(); ++at) {
    std::size_t i = 0;
    while (i < search.size() && ReferenceFold(static_cast<unsigned char>(line[at + i])) ==
                                    ReferenceFold(static_cast<unsigned char>(search[i]))) {
      ++i;
    }
    if (i == search.size()) return true;
  }
  return false;
}

}  // namespace mirelka::testing
