// What the scan's fuzz targets share: the bytes of an input mapped to bytes that matter to
// the line rules and the matcher, and the text form whose every line can be taken apart
// again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "lookup/scan/gazetteer_reader.hpp"

namespace mirelka::testing {

// Random bytes seldom form lines or matches; in the mapped form each byte picks one of a
// few bytes that matter, and a marker byte stands for a long run near the longest line.
inline constexpr std::string_view kFuzzAlphabet("aAbB\r\r\n\n\x1a \x84\x8e\x00\tx\x81", 16);

inline std::string DecodeFuzzBytes(const std::uint8_t* data, std::size_t size, bool mapped,
                                   bool runs) {
  std::string out;
  int runs_left = 4;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (!mapped) {
      out.push_back(static_cast<char>(byte));
    } else if (runs && byte >= 0xF0 && i + 1 < size && runs_left > 0) {
      --runs_left;
      out.append(8100 + data[++i] % 100, (byte & 1) != 0 ? 'x' : 'a');
    } else {
      out.push_back(kFuzzAlphabet[byte % kFuzzAlphabet.size()]);
    }
  }
  return out;
}

// The text form in the fuzzing: each line after its length in 4 bytes.
inline const scan::MatchForm kCountedLines{[](char* out, std::string_view line) {
                                             const auto length =
                                                 static_cast<std::uint32_t>(line.size());
                                             std::memcpy(out, &length, 4);
                                             std::memcpy(out + 4, line.data(), line.size());
                                             return out + 4 + line.size();
                                           },
                                           1};

// Takes the lines of one block of kCountedLines text out, appending them to `lines`; false
// when the block does not end with a whole line.
template <class Lines>
bool SplitCountedLines(std::string_view text, Lines& lines) {
  while (text.size() >= 4) {
    std::uint32_t length = 0;
    std::memcpy(&length, text.data(), 4);
    if (text.size() - 4 < length) return false;
    lines.emplace_back(text.substr(4, length));
    text.remove_prefix(4 + length);
  }
  return text.empty();
}

}  // namespace mirelka::testing
