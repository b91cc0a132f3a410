// What one part of the gazetteer holds, found without knowing the rest of the file: its
// matching lines, its first over-long line, where the data end in it, or where a failed
// read leaves a line unfinished.
//
// Line ends are local: every CR ends a line, and the LF right after it belongs to that line
// end, so the lines that follow the CRs standing in a part are known from the part's bytes
// and the few behind it. A part therefore owns the lines that follow its own CRs (the first
// part also the line at offset 0); each of them ends within lines::kMaxLength + 2 bytes of
// the part's end, or is over-long. A part is read with that much of the next part behind it
// (the overlap), so that all its lines are whole in one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "failure/failure.hpp"
#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/line_rules.hpp"
#include "lookup/scan/matching.hpp"

namespace mirelka::scan {

// Bytes read past a part's end at most: enough for the part's last line and its line end.
inline constexpr std::size_t kPartOverlap = 8192;
static_assert(kPartOverlap >= lines::kMaxLength + 3);

// What lies behind the bytes read.
enum class DataEnd {
  kMore,   // the file goes on: only the read stopped
  kEnd,    // the physical end of the file
  kError,  // a read failed there
};

struct PartStop {
  enum class Kind {
    kContinue,  // the part's lines all read; the next part's first line starts at `at`
    kEnd,       // the data end at `at`: no line starts there
    kTooLong,   // the line starting at `at` is over-long (failure 15)
    kError,     // the line starting at `at` needs bytes that could not be read
  };
  Kind kind = Kind::kEnd;
  std::size_t at = 0;  // offset from the part's first byte
};

// A matching line as the scan saw it: its first byte and the byte after its last (its CR,
// or the data end), offsets from the part's first byte. The scan that tested the line fixes
// these once; the line is never looked for again.
struct LineSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::size_t size() const { return end - start; }
};

struct PartFindings {
  std::vector<LineSpan> matches;  // the matching lines, ascending, before stop
  PartStop stop;
  std::size_t data_end = 0;  // bytes of data from the part's start (before a mark)
  // For a stop of kind kError: the failure that the read gave, and the offset from which no
  // byte could be read (at it, even the end of the data cannot be told).
  failure::Failure failure{0, 0};
  std::size_t error_at = 0;
};

// Finds what `data` (the `valid` bytes read from the part's start, of which the first
// `range` are the part's own) holds; `first_part` when the part starts the file. Every line
// that starts before the stop is whole within `valid`, ends with a settled line end, and
// is not over-long.
void ScanPart(const char* data, std::size_t valid, std::size_t range, bool first_part,
              DataEnd data_end, const Matcher& matcher, PartFindings& findings);

// Whether `valid` bytes suffice for the part's lines: its last line's CR and the byte after
// it are among them, or the data end before.
bool PartHasItsLastLineEnd(const char* data, std::size_t valid, std::size_t range);

}  // namespace mirelka::scan
