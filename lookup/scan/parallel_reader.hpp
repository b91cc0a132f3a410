// Reading a gazetteer that can be read by place (a regular file) on several threads, with
// every visible result that of the sequential reader.
//
// Workers take the file's parts in order, read each with its overlap into one of a fixed
// set of buffers and find what it holds (lookup/scan/part_scan.hpp). The reader (on the
// calling thread) takes the parts strictly in file order, one at a time, so lines, matches,
// the end at the first mark, failure 15 at an over-long line and a failed read all come at
// the same place in the listing as without threads; whatever a worker found behind that
// place is never shown. A worker takes a part only while a buffer is free, so the read-ahead
// is bounded: while the caller waits (for a key, say), the workers stop in a blocking wait
// once the buffers are full. Workers run on the scan threads (lookup/scan/scan_threads.hpp),
// which block every asynchronous signal, so handlers run on the calling thread; they hold the
// reader's lock only to take and hand over a part, never while reading; a break that
// unwinds the caller stops them and waits until each has returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/part_scan.hpp"
#include "lookup/scan/read_buffer.hpp"
#include "lookup/scan/scan_options.hpp"

namespace mirelka::scan {

class ParallelReader {
 public:
  // Starts `threads` workers on the `size` bytes of `source` (its size when opened: bytes
  // added later are not read), finding the lines that `matcher` accepts. The matcher must
  // outlive the reader. Failure 7 when the buffers cannot be had.
  ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                 unsigned threads, const ScanOptions& options);
  ~ParallelReader();
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  bool AtEnd();
  std::string_view ReadLine();
  // Fast for the matcher given at the start; any other is answered line by line.
  std::optional<std::string_view> NextMatch(const Matcher& matcher);
  // Called before the reader moves on to the next part.
  void SetBlockHook(std::function<void()> hook) { block_hook_ = std::move(hook); }
  std::uint64_t Position() const { return pos_; }

 private:
  struct Slot {
    ReadBuffer buffer;
    std::uint64_t part = 0;  // which part the slot holds once ready
    bool ready = false;
    PartFindings findings;
  };

  void Work();
  // Reads and scans `part` into `slot`; runs on a worker without the lock.
  void Fill(Slot& slot, std::uint64_t part);
  // Reads [offset, offset + size) to buffer, less at the end or at a failure.
  std::size_t ReadFully(char* buffer, std::size_t size, std::uint64_t offset, int& error);
  void StopWorkers();

  // Moves to the part whose lines pos_ is in.
  void Settle();
  // The line at pos_ in the current part, which must be whole there; moves past its end.
  std::string_view TakeLine();
  [[noreturn]] void RaiseReadFailure() const;
  [[noreturn]] void RaiseTooLong(std::uint64_t at);
  std::uint64_t PartOffset(std::uint64_t part) const { return part * part_size_; }

  PositionalSource& source_;
  const std::uint64_t size_;
  const Matcher& matcher_;
  const std::size_t part_size_;
  const std::size_t first_overlap_;
  const std::uint64_t part_count_;
  std::function<void()> block_hook_;

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a part to take, or stop
  std::condition_variable part_ready_;  // a slot became ready
  std::vector<Slot> slots_;
  std::uint64_t next_part_ = 0;  // the next part a worker takes
  std::uint64_t consumed_ = 0;   // parts before this one are done with
  static constexpr std::uint64_t kNoPart = ~std::uint64_t{0};
  std::uint64_t awaited_part_ = kNoPart;  // the part the reader waits for
  bool stopping_ = false;
  std::condition_variable worker_done_;
  unsigned workers_ = 0;  // workers started and not yet returned

  // The caller's side, touched by the calling thread only.
  std::uint64_t part_ = 0;         // the part being read
  const Slot* current_ = nullptr;  // its slot, once ready
  std::size_t match_index_ = 0;    // the next of its matches
  std::uint64_t pos_ = 0;          // file offset of the next line's first byte
};

}  // namespace mirelka::scan
