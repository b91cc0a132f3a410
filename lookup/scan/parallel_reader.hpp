// Reading a gazetteer that can be read by place (a regular file) on several threads, with
// every visible result that of the sequential reader.
//
// Workers take the file's parts in order, look at each with its overlap in place (a mapped
// file, lookup/scan/mapped_part.hpp) or read it into one of a fixed set of buffers, and
// find what it holds (lookup/scan/part_scan.hpp); for the text of the matches they also
// write each matching line in the form asked for. A
// worker checks after its scan that the bytes it looked at are still the file's own, and
// the reader checks each line again as it hands it out: a file cut short under any part
// ends the data where the file now ends, and a page that cannot be read is a read failure
// at its place, as with one thread. The reader (on the calling
// thread) takes the parts strictly in file order, one at a time, so lines, matches, the end
// at the first mark, failure 15 at an over-long line and a failed read all come at the
// same place in the listing as without threads; whatever a worker found behind that place
// is never shown. A worker takes a part only while a buffer is free, so the read-ahead is
// bounded: while the caller waits (for a key, say), the workers stop in a blocking wait once
// the buffers are full. The text of the matches is written into one of a few text buffers,
// fewer than the parts held, so that the memory it takes stays small where most lines
// match: a worker whose part lies too far ahead for one waits until the reader has passed
// enough parts (the parts nearest the reader always find theirs free, so it never waits for
// a part that waits). The parts passed are given back to the page cache by a worker too,
// as it takes its next part, not by the reader, which every other thread waits for. Workers run on
// the scan threads (lookup/scan/scan_threads.hpp), which block every asynchronous signal, so
// handlers run on the calling thread; they hold the reader's lock only to take and hand over a
// part, never while reading; a break that unwinds the caller stops them and waits until each has
// returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/part_scan.hpp"
#include "lookup/scan/read_buffer.hpp"
#include "lookup/scan/scan_options.hpp"

namespace mirelka::scan {

class ParallelReader final : public GazetteerReader {
 public:
  // Starts `threads` - 1 workers (the calling thread scans too) on the `size` bytes of
  // `source` (its size when opened: bytes added later are not read), finding the lines
  // that `matcher` accepts and, with `form`, writing them in that form. The matcher and the
  // form must outlive the reader. Failure 7 when the buffers cannot be had.
  ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                 unsigned threads, const ScanOptions& options, const MatchForm* form = nullptr);
  ~ParallelReader() override;

  bool AtEnd() override;
  std::string_view ReadLine() override;
  // Fast for the matcher given at the start; any other is answered line by line.
  std::optional<std::string_view> NextMatch(const Matcher& matcher) override;
  // The text the workers wrote, a part's at a time, for the matcher and form given at the
  // start, as long as nothing else was asked before; otherwise gathered line by line.
  std::optional<std::string_view> NextMatchText(const Matcher& matcher,
                                                const MatchForm& form) override;
  // Called before the reader moves on to the next part.
  void SetBlockHook(std::function<void()> hook) override { block_hook_ = std::move(hook); }
  std::uint64_t Position() const override { return pos_; }
  bool parallel() const override { return true; }

 private:
  ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                 unsigned threads, const ScanOptions& options, const MatchForm* form,
                 std::vector<std::unique_ptr<PartView>> views);

  struct Slot {
    ReadBuffer buffer;               // the bytes read, unless view
    std::unique_ptr<PartView> view;  // the bytes looked at in place
    const char* data = nullptr;      // the part's first byte, once ready
    const char* text = nullptr;      // its matching lines as the form writes them
    std::size_t text_size = 0;
    std::uint64_t part = 0;  // which part the slot holds once ready
    bool ready = false;
    PartFindings findings;
  };

  void Work();
  // Reads and scans `part` into `slot`; runs on a worker without the lock.
  void Fill(Slot& slot, std::uint64_t part);
  // Fill for a slot that looks at its part in place.
  void Look(Slot& slot, std::uint64_t part);
  // Writes the matching lines that `slot` holds of `part` in the form (with a form), once
  // a text buffer is free for the part.
  void WriteText(Slot& slot, std::uint64_t part);
  // The text buffer for `part`, after a wait until the reader has come near enough; null
  // when the reader stops meanwhile.
  char* TextBufferFor(std::uint64_t part);
  // Under the lock: whether `part` may use its text buffer, and whether the reader may
  // take the next part itself (it must never wait for a text buffer: the parts it waits
  // for would wait for it).
  bool TextBufferFree(std::uint64_t part) const { return part < consumed_ + texts_.size(); }
  bool ReaderMayTake() const {
    return next_part_ < part_count_ && next_part_ < consumed_ + slots_.size() &&
           (form_ == nullptr || TextBufferFree(next_part_));
  }
  // Scans what `slot` holds of `part` and notes a failed read at the data end.
  void Scan(Slot& slot, std::uint64_t part, std::size_t valid, std::size_t range, DataEnd end,
            int error);
  // Reads [offset, offset + size) to buffer, less at the end or at a failure.
  std::size_t ReadFully(char* buffer, std::size_t size, std::uint64_t offset, int& error);
  void StopWorkers();

  // Moves to the part whose lines pos_ is in.
  void Settle();
  // Gives back the memory of the parts passed, a batch at a time (parts looked at in place):
  // left to the next worker that takes a part, or done by the reader when it has none.
  // Under the lock, the batch a worker is to give back (none: from == to).
  void ForgetPassedParts();
  std::pair<std::uint64_t, std::uint64_t> TakeForgetBatch();
  // With the text of the matches written, the bytes of a part are not looked at again (but
  // for a line handed out after all, which maps them again): the part is given back as soon
  // as it is done, so that the file's pages held stay those of the parts being scanned.
  // Under the lock, whether `part` may be given back now; the batches catch the others.
  bool MayForgetPart(std::uint64_t part) const;
  void ForgetPart(Slot& slot, std::uint64_t part);
  static constexpr std::uint64_t kForgetBatch = 8 * 1024 * 1024;
  // The line at pos_ in the current part, which must be whole there; moves past its end.
  // Nothing, with pos_ unmoved and the part scanned again up to the file's new end, when
  // the line's bytes are no longer all the file's own.
  std::optional<std::string_view> TakeLine();
  [[noreturn]] void RaiseReadFailure() const;
  [[noreturn]] void RaiseTooLong(std::uint64_t at);
  // Acts on the stop of the part being read, at file offset `at`: true where the next part
  // follows, false where the data end; a line too long or a read failure raises.
  bool PassStop(PartStop::Kind kind, std::uint64_t at);
  std::uint64_t PartOffset(std::uint64_t part) const { return part * part_size_; }

  PositionalSource& source_;
  const std::uint64_t size_;
  const Matcher& matcher_;
  const MatchForm* const form_;
  const bool mapped_;  // the parts are looked at in place
  const std::size_t part_size_;
  const std::size_t first_overlap_;
  const std::uint64_t part_count_;
  std::function<void()> block_hook_;

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a part to take, or stop
  std::condition_variable part_ready_;  // a slot became ready
  std::vector<Slot> slots_;
  std::vector<ReadBuffer> texts_;      // for part p, texts_[p % size]
  std::condition_variable text_free_;  // the reader passed a part: text buffers may be free
  unsigned text_waiters_ = 0;
  std::uint64_t passed_offset_ = 0;  // the bytes before it are passed by the reader
  std::uint64_t forget_taken_ = 0;   // the bytes before it are given back or being given back
  std::uint64_t next_part_ = 0;      // the next part a worker takes
  std::uint64_t consumed_ = 0;       // parts before this one are done with
  static constexpr std::uint64_t kNoPart = ~std::uint64_t{0};
  std::uint64_t awaited_part_ = kNoPart;  // the part the reader waits for
  bool stopping_ = false;
  std::condition_variable worker_done_;
  unsigned workers_ = 0;         // workers started and not yet returned
  bool workers_forget_ = false;  // the passed parts are given back by the workers

  // The caller's side, touched by the calling thread only.
  std::uint64_t part_ = 0;       // the part being read
  Slot* current_ = nullptr;      // its slot, once ready
  std::size_t match_index_ = 0;  // the next of its matches
  bool text_given_ = false;      // its text is handed out
  bool only_text_ = true;        // nothing but NextMatchText asked so far
  std::uint64_t pos_ = 0;        // file offset of the next line's first byte
};

}  // namespace mirelka::scan
