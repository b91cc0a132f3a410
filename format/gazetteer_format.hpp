// The gazetteer file's format, the one description every reader, writer and message uses:
// its name, its line ends, its end mark and its longest line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirelka::format {

// The file the program reads in the current directory, and the converter writes by default.
inline constexpr char kGazetteerName[] = "GEO.###";
// A line ends at CR; an LF right after the CR belongs to the line end.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kLineFeed = '\n';
// The line end the converter writes: CR and LF, which every reader takes as one.
inline constexpr std::string_view kLineEnd = "\r\n";
// The first byte 0x1A ends the data; nothing after it is read.
inline constexpr char kEndOfFileMark = '\x1a';
// The longest text the program holds: a line of the file, the search text. One byte more is
// failure 15.
inline constexpr std::size_t kMaxLineLength = 8174;

// `text` with "{name}" replaced by the gazetteer's name and "{max}" by the longest line's
// length: the one way a user-facing text names either.
inline std::string WithFormatFacts(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  while (!text.empty()) {
    if (text.starts_with("{name}")) {
      out += kGazetteerName;
      text.remove_prefix(6);
    } else if (text.starts_with("{max}")) {
      out += std::to_string(kMaxLineLength);
      text.remove_prefix(5);
    } else {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace mirelka::format
