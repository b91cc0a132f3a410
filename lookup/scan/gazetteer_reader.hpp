// Reading the gazetteer line by line, on one thread or, for a large regular file, on
// several: the same lines, matches and failures at the same places either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/scan_options.hpp"

namespace mirelka::scan {

class SequentialReader;
class ParallelReader;

class GazetteerReader {
 public:
  // A reader for the lines `matcher` accepts: on several threads when the source can be
  // read by place, is large enough and `options` allow it (the matcher must then outlive
  // the reader), else the sequential one.
  GazetteerReader(ByteSource& source, const Matcher& matcher, const ScanOptions& options);
  ~GazetteerReader();
  GazetteerReader(const GazetteerReader&) = delete;
  GazetteerReader& operator=(const GazetteerReader&) = delete;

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
  void SetBlockHook(std::function<void()> hook);
  // File offset of the next line's first byte (once the line end before it is settled);
  // after failure 15 it is the offset of the over-long line.
  std::uint64_t Position() const;
  // Whether the scan runs on several threads.
  bool parallel() const { return parallel_ != nullptr; }

 private:
  std::unique_ptr<SequentialReader> sequential_;
  std::unique_ptr<ParallelReader> parallel_;
};

}  // namespace mirelka::scan
