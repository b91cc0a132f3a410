// Reading the gazetteer line by line, on one thread or, for a large regular file, on
// several: one interface for both readers, with the same lines, matches and failures at
// the same places either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/scan_options.hpp"

namespace mirelka::scan {

// How NextMatchText writes each matching line: `write` puts the line in the output's form,
// and a line end, at `out`, which has room for `room_per_byte` bytes per byte of the line
// and 4 more, and returns the end of what it wrote. It may run on any scan thread.
struct MatchForm {
  std::function<char*(char* out, std::string_view line)> write;
  std::size_t room_per_byte = 1;
};

class GazetteerReader {
 public:
  GazetteerReader() = default;
  virtual ~GazetteerReader() = default;
  GazetteerReader(const GazetteerReader&) = delete;
  GazetteerReader& operator=(const GazetteerReader&) = delete;

  // True when no further line can be read: the physical end, or the next byte is 0x1A.
  virtual bool AtEnd() = 0;
  // The next line without its line end; valid until the next call on the reader.
  // Failure 15 for a line over lines::kMaxLength bytes, failure 62 when called at the end.
  virtual std::string_view ReadLine() = 0;
  // Reads on to the next line that `matcher` accepts and returns it (valid until the
  // next call), or nothing at the end of the data. Every line on the way is read by the
  // same rules as ReadLine, so an over-long line fails at its place in the file.
  virtual std::optional<std::string_view> NextMatch(const Matcher& matcher) = 0;
  // The next matching lines as `form` writes them, one after the other (valid until the
  // next call), or nothing at the end of the data: the lines NextMatch would give, in
  // blocks. A failure comes after the text of every line before its place. For a reader
  // that only ever hands out text.
  virtual std::optional<std::string_view> NextMatchText(const Matcher& matcher,
                                                        const MatchForm& form);
  // Called before each read of a further block, window or part (a pause in which to show
  // the screen).
  virtual void SetBlockHook(std::function<void()> hook) = 0;
  // File offset of the next line's first byte (once the line end before it is settled);
  // after failure 15 it is the offset of the over-long line.
  virtual std::uint64_t Position() const = 0;
  // Whether the scan runs on several threads.
  virtual bool parallel() const { return false; }

 private:
  std::unique_ptr<char[]> text_;  // NextMatchText's block, gathered from NextMatch
  std::size_t text_capacity_ = 0;
  std::exception_ptr pending_;  // a failure met behind the lines of the block handed out
};

// The reader for the lines `matcher` accepts: on several threads when the source can be
// read by place, is large enough and `options` allow it (the matcher, and `form` when given,
// must then outlive the reader), else the one-thread reader reading blocks of the usual
// size. With `form`, the workers write the matching lines in that form themselves, for
// NextMatchText with the same form.
std::unique_ptr<GazetteerReader> MakeGazetteerReader(ByteSource& source, const Matcher& matcher,
                                                     const ScanOptions& options,
                                                     const MatchForm* form = nullptr);

}  // namespace mirelka::scan
