// Reading an input file (or standard input) as a stream of lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gazetteer/input_stream.hpp"

namespace mirelka::gazetteer {

struct InputLine {
  std::string_view text;  // without its line end; empty when too_long
  std::uint64_t number = 0;
  bool too_long = false;  // over the reader's limit: skipped unread, up to its line end
};

// Lines end at LF; a CR before it belongs to the line end, as does a CR that ends the
// input. The last line needs no line end. Only one block and one line are held at a
// time, so a line over the limit costs no memory, whatever its length.
class LineReader {
 public:
  // Opens `path`, "-" being standard input, a zip being read from inside (InputStream).
  // Throws Failure when it cannot be opened.
  LineReader(const std::string& path, std::size_t max_line_bytes);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line; false at the end of the input. Throws Failure on a read error.
  bool Next(InputLine& line);
  std::uint64_t bytes_read() const { return bytes_read_; }
  // The name in reports: the path, or "standard input"; a zip's with its member.
  const std::string& name() const { return input_.name(); }

 private:
  bool Fill();
  void Emit(std::size_t stop, InputLine& line);

  InputStream input_;
  std::size_t max_line_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;  // first byte of the current line
  std::size_t scan_ = 0;   // where the search for its LF goes on
  std::size_t end_ = 0;    // end of the bytes read
  bool at_end_ = false;
  bool skipping_ = false;  // inside a line over the limit
  std::uint64_t number_ = 0;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace mirelka::gazetteer
