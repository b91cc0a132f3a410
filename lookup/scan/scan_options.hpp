// How the gazetteer is scanned: on how many threads, in what parts; from MIRELKA_THREADS
// and the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace mirelka::scan {

struct ScanOptions {
  // Scan threads; 0 picks by the machine and the file's size, 1 is the sequential reader.
  unsigned threads = 0;
  std::size_t part_size = 256 * 1024;  // bytes per part read by one worker at a time
  std::size_t first_overlap = 4096;    // bytes read past a part at first (more if needed)
  std::size_t buffers = 0;             // parts read ahead at most; 0: twice the threads
};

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
