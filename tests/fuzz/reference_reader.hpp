// The gazetteer's line rules read one byte at a time, and the matching rule, as plainly as
// they are stated, to check the block-wise reader and the fast matcher against. Nothing
// here comes from the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::fuzz {

struct ReferenceLine {
  std::string text;
  std::uint64_t start = 0;  // file offset of its first byte
};

struct ReferenceScan {
  std::vector<ReferenceLine> lines;  // every line before the end or the failure
  int failure = 0;                   // 15 for an over-long line, else 0
  std::uint64_t failure_place = 0;   // offset of the over-long line
};

inline ReferenceScan ReadReference(std::string_view bytes, std::size_t longest_line = 8174) {
  ReferenceScan scan;
  std::size_t next = 0;
  // The next byte is missing at the physical end; the end-of-file mark ends the data.
  auto at_end = [&] { return next >= bytes.size() || bytes[next] == '\x1a'; };
  while (!at_end()) {
    ReferenceLine line;
    line.start = next;
    for (;;) {
      if (at_end()) break;
      const char byte = bytes[next];
      if (byte == '\r') {
        ++next;
        if (next < bytes.size() && bytes[next] == '\n') ++next;
        break;
      }
      line.text.push_back(byte);
      ++next;
    }
    if (line.text.size() > longest_line) {
      scan.failure = 15;
      scan.failure_place = line.start;
      return scan;
    }
    scan.lines.push_back(std::move(line));
  }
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

}  // namespace mirelka::fuzz
