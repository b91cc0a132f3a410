// The gazetteer's line rules read one byte at a time, as plainly as they are stated, to
// check the block-wise reader against.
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

}  // namespace mirelka::fuzz
