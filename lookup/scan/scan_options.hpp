// How the gazetteer is scanned: on how many threads, in what parts; from MIRELKA_THREADS
// and the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mirelka::scan {

struct ScanOptions {
  // Scan threads; 0 picks by the machine and the file's size, 1 is the sequential reader
  // (or, for the text of the matches, the parallel one without workers).
  unsigned threads = 0;
  // Bytes per part taken by one worker at a time; 0: kMappedPartSize for parts looked at
  // in place, kReadPartSize for parts read.
  std::size_t part_size = 0;
  // Bytes per part where many lines match; 0: kDenseMappedPartSize for parts looked at in
  // place, part_size for parts read. Where it does not divide part_size, part_size.
  std::size_t dense_part_size = 0;
  std::size_t first_overlap = 4096;  // bytes read past a part at first (more if needed)
  // Parts held ahead at most; 0: twice the threads.
  std::size_t buffers = 0;
  bool map_parts = true;  // look at the parts in place where the source allows it
};

// A part looked at in place is one window at a multiple of 2 MiB (the size of a huge page:
// the page cache maps a whole folio at one fault there); a part read is copied into a
// buffer, which stays small enough to sit in the processor's cache.
inline constexpr std::size_t kMappedPartSize = 2 * 1024 * 1024;
inline constexpr std::size_t kReadPartSize = 256 * 1024;
// Where many lines match, the text written is about as large as the part: smaller parts
// keep the text of the parts in flight within kTextInFlight and their lines in the
// processor's cache until their text is written.
inline constexpr std::size_t kDenseMappedPartSize = 512 * 1024;
// The text written of the parts held at once counts as the program's memory: at most about
// this much (the text of a part is at most about its size where most lines match), in as
// many parts' texts as fit, but at least two.
inline constexpr std::size_t kTextInFlight = 8 * 1024 * 1024;

// At most this many threads and buffers, whatever is asked: memory stays a few MiB.
inline constexpr unsigned kMaxScanThreads = 32;
inline constexpr std::size_t kMaxScanBuffers = 32;

// A positive whole number of threads from the text of MIRELKA_THREADS; nothing for any other
// text (the choice stays automatic).
std::optional<unsigned> ParseThreadCount(const char* text);
// The options for the program: MIRELKA_THREADS when set to a valid count.
ScanOptions ScanOptionsFromEnvironment();
// The threads to scan a file of `size` bytes with: the asked count (capped), or by default
// as many as help on this machine, none for a small file. 1 means the sequential reader.
unsigned ScanThreadsFor(const ScanOptions& options, std::uint64_t size);

}  // namespace mirelka::scan
