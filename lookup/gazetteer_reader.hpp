// Reading the gazetteer line by line: lines end at CR, and an LF directly after the CR
// belongs to the line end; the data end at the physical end or at the first 0x1A; a line
// of more than 8174 bytes is failure 15. The reader reads large blocks from a ByteSource
// and keeps only complete lines, so memory stays bounded whatever the file's size.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "lookup/matching.hpp"

namespace mirelka::lookup {

inline constexpr std::size_t kMaxLineLength = 8174;
// Bytes asked for per read.
inline constexpr std::size_t kGazetteerBlockSize = 256 * 1024;

// Where the reader's bytes come from: the file, or a test's bytes and failures.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns how many (0 at the physical end). A failing read
  // raises its failure number itself.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class GazetteerReader {
 public:
  // Reads the first block.
  explicit GazetteerReader(ByteSource& source, std::size_t block_size = kGazetteerBlockSize);

  // True when no further line can be read: the physical end, or the next byte is 0x1A.
  bool AtEnd();
  // The next line without its line end; valid until the next call on the reader.
  // Failure 15 for a line over 8174 bytes, failure 62 when called at the end.
  std::string_view ReadLine();
  // Reads on to the next line that `matcher` accepts and returns it (valid until the
  // next call), or nothing at the end of the data. Every line on the way is read by the
  // same rules as ReadLine, so an over-long line fails at its place in the file.
  std::optional<std::string_view> NextMatch(const Matcher& matcher);
  // Called before each read of a further block (a pause in which to show the screen).
  void SetBlockHook(std::function<void()> hook) { block_hook_ = std::move(hook); }

 private:
  ByteSource& source_;
  std::size_t block_size_;
  std::function<void()> block_hook_;
  std::vector<char> buffer_;
};

}  // namespace mirelka::lookup
