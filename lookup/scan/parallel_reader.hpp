// Reading a gazetteer that can be read by place (a regular file) on several threads, with
// every visible result that of the sequential reader.
//
// Workers take the file's parts in order, look at each with its overlap in place (a mapped
// file, lookup/scan/mapped_part.hpp) or read it into one of a fixed set of buffers, and
// find what it holds (lookup/scan/part_scan.hpp); for the text of the matches they also
// write each matching line in the form asked for, within the bounds the scan found for it,
// from a copy that still holds the text. A worker checks after its scan that the bytes it
// looked at in place were all the file's own (none replaced after a fault, none past the
// file's end now), and the reader checks each line again as it hands it out: where they may
// not have been, the part is read instead, and the read tells what the file holds (a file
// cut short ends where it ends now; a page that cannot be read is a read failure at its
// place, as with one thread). The reader (on the calling
// thread) takes the parts strictly in file order, one at a time, so lines, matches, the end
// at the first mark, failure 15 at an over-long line and a failed read all come at the
// same place in the listing as without threads; whatever a worker found behind that place
// is never shown. A worker takes a part only while a buffer is free, so the read-ahead is
// bounded: while the caller waits (for a key, say), the workers stop in a blocking wait once
// the buffers are full.
//
// Parts are large (2 MiB, one page table each, so that no two threads' page faults wait
// for each other's lock) while few lines match; where many do, they are smaller, so that
// the text held of the parts in flight stays a few MiB and a part's lines are still in the
// processor's cache when its text is written. Each part takes the size the text of the
// last part done asks for; a large part starts only at a multiple of its size. The text
// held is also bounded where a change of size comes late: a worker whose text would go
// beyond kTextInFlight waits until the reader has passed enough parts (the two parts
// nearest the reader never wait, and the reader itself never does, so nothing waits for a
// part that waits). The parts passed are given back to the page cache by a worker too, as
// it takes its next part, not by the reader, which every other thread waits for. Workers run on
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
#include <string>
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
    ReadBuffer buffer;               // the bytes read (with a view: once they had to be)
    std::unique_ptr<PartView> view;  // the bytes looked at in place
    const char* data = nullptr;      // the part's first byte, once ready
    bool in_place = false;           // data are the view's, not the buffer's
    ReadBuffer text_buffer;          // with a form: its matching lines as the form writes them
    std::size_t text_size = 0;       // of them in text_buffer
    std::size_t text_charge = 0;     // what its text counts against kTextInFlight
    std::uint64_t part = 0;          // which part the slot holds once ready
    std::uint64_t offset = 0;        // the part's first byte in the file, once taken
    std::size_t size = 0;            // its bytes, but for the last part (Range)
    bool ready = false;
    PartFindings findings;
  };

  void Work();
  // Reads and scans `part` into `slot`; runs on a worker without the lock.
  void Fill(Slot& slot, std::uint64_t part, bool wait);
  // Fill for a slot that looks at its part in place: false when the part must be read
  // instead (the bytes looked at may not all have been the file's own).
  bool Look(Slot& slot, std::uint64_t part, bool wait);
  // Reads the part of `slot` into its buffer and scans it.
  void ReadPart(Slot& slot);
  // The findings of a slot for which no memory could be had: failure 7 at its start.
  static void NoMemory(Slot& slot);
  // Writes the matching lines that `slot` holds of `part` in the form (with a form), once
  // the text held leaves room for them; `wait` false on the reader's own thread. False
  // when a line looked at in place no longer holds the text.
  bool WriteText(Slot& slot, std::uint64_t part, bool wait);
  // Whether a worker may start on the next part (under the lock): parts are left and a slot
  // is free for it.
  bool PartToTake() const {
    return (next_offset_ < size_ || next_part_ == 0) && next_part_ < consumed_ + slots_.size();
  }
  // Under the lock: gives the next part to `slot`, in the size the text asks for.
  std::uint64_t TakePart(Slot& slot);
  // Under the lock: `slot` holds `part`, scanned and its text written, for the reader.
  // True when the part's pages may be given back now (MayForgetPart).
  bool MakeReady(Slot& slot, std::uint64_t part);
  // A part is dense, and the next parts small, where its text is at least this share of
  // its bytes (one in kDenseShare).
  static constexpr std::size_t kDenseShare = 8;
  // The text of a part passed keeps at most this much of its buffer's memory.
  static constexpr std::size_t kTextKept = kDenseMappedPartSize + kDenseMappedPartSize / 4;
  // Gives back what the text of `slot`, passed by the reader, holds beyond kTextKept.
  static void GiveBackText(Slot& slot);
  // The bytes of the part from `slot.offset` (fewer at the file's end).
  std::size_t Range(const Slot& slot) const {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(slot.size, size_ > slot.offset ? size_ - slot.offset : 0));
  }
  // Scans what `slot` holds of its part and notes a failed read at the data end.
  void Scan(Slot& slot, std::size_t valid, std::size_t range, DataEnd end, int error);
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
  // Under the lock, whether `part` in `slot` may be given back now; the batches catch the
  // others.
  bool MayForgetPart(const Slot& slot, std::uint64_t part) const;
  static constexpr std::uint64_t kForgetBatch = 8 * 1024 * 1024;
  // The line at pos_ in the current part, which must be whole there; moves past its end.
  // Nothing, with pos_ unmoved and the part read again (ReadCurrentPart), when the line's
  // bytes may no longer all be the file's own.
  std::optional<std::string_view> TakeLine();
  // The same for the matching line `span` of the current part: its bounds as the scan fixed
  // them, and nothing either when it no longer holds the text.
  std::optional<std::string_view> TakeMatch(const LineSpan& span);
  // Hands out a copy of the bytes [from, to) of the current part and moves pos_ to `next`
  // (offsets in the part), once the bytes up to `next` are found to be the file's own.
  std::optional<std::string_view> HandOut(std::size_t from, std::size_t to, std::size_t next);
  // Reads the current part again and scans it; its matches are taken from the first on.
  void ReadCurrentPart();
  [[noreturn]] void RaiseReadFailure() const;
  [[noreturn]] void RaiseTooLong(std::uint64_t at);
  // Acts on the stop of the part being read, at file offset `at`: true where the next part
  // follows, false where the data end; a line too long or a read failure raises.
  bool PassStop(PartStop::Kind kind, std::uint64_t at);
  // Whether the part being read is the file's last.
  bool AtLastPart() const { return current_->offset + current_->size >= size_; }

  PositionalSource& source_;
  const std::uint64_t size_;
  const Matcher& matcher_;
  const MatchForm* const form_;
  const bool mapped_;                  // the parts are looked at in place
  const std::size_t part_size_;        // the large parts'
  const std::size_t dense_part_size_;  // the parts' where many lines match (divides part_size_)
  const std::size_t first_overlap_;
  std::function<void()> block_hook_;

  std::mutex mutex_;
  std::condition_variable work_ready_;  // a part to take, or stop
  std::condition_variable part_ready_;  // a slot became ready
  std::vector<Slot> slots_;
  std::condition_variable text_free_;  // the reader passed a part: text held went down
  unsigned text_waiters_ = 0;
  std::size_t text_held_ = 0;        // the charges of the texts written and not yet passed
  bool dense_ = false;               // many lines of the last part done matched
  std::uint64_t passed_offset_ = 0;  // the bytes before it are passed by the reader
  std::uint64_t forget_taken_ = 0;   // the bytes before it are given back or being given back
  std::uint64_t next_part_ = 0;      // the next part a worker takes
  std::uint64_t next_offset_ = 0;    // and its first byte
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
  std::string line_copy_;        // the line handed out
};

}  // namespace mirelka::scan
