// The thread count from MIRELKA_THREADS, and the threads a file of a size is scanned with.
#include "lookup/scan/scan_options.hpp"

#include <algorithm>
#include <cstdlib>

#include "console/usable_cpus.hpp"

namespace mirelka::scan {

namespace {

// Measured on a gazetteer in the page cache: beyond this many threads the copying out of
// the page cache is the limit and another thread gains nothing (bench/README.md).
constexpr unsigned kMostUsefulThreads = 8;
// A thread is worth starting for this many bytes at least: a smaller file is scanned by
// one thread in less time than threads take to start and share out the parts.
constexpr std::uint64_t kBytesPerThread = 8ULL << 20;

}  // namespace

std::optional<unsigned> ParseThreadCount(const char* text) {
  if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
  unsigned long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(*p - '0'), 1u << 20);
  }
  if (value == 0) return std::nullopt;
  return static_cast<unsigned>(value);
}

ScanOptions ScanOptionsFromEnvironment() {
  ScanOptions options;
  if (const auto threads = ParseThreadCount(std::getenv("MIRELKA_THREADS"))) {
    options.threads = *threads;
  }
  return options;
}

unsigned ScanThreadsFor(const ScanOptions& options, std::uint64_t size) {
  if (options.threads != 0) return std::min(options.threads, kMaxScanThreads);
  const std::uint64_t by_size = size / kBytesPerThread;
  const unsigned by_machine = std::min(console::UsableCpus(), kMostUsefulThreads);
  return static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(by_size, by_machine)));
}

}  // namespace mirelka::scan
