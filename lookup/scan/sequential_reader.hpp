// Reading the gazetteer line by line on one thread, by the rules of line_rules.hpp: lines
// end at CR, and an LF directly after the CR belongs to the line end; the data end at the
// physical end or at the first end mark; a line longer than lines::kMaxLength bytes is
// failure 15. The reader looks at the bytes in place, window by window, where the source
// allows it (a mapped file), and otherwise reads large blocks and keeps only complete
// lines; memory stays bounded whatever the file's size. A file that shrinks under its
// windows ends where it ends now: the lines handed out before stay as they were, and the
// search goes on to the new end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/read_buffer.hpp"

namespace mirelka::scan {

class SequentialReader final : public GazetteerReader {
 public:
  // Reads the first block.
  explicit SequentialReader(ByteSource& source, std::size_t block_size = kGazetteerBlockSize);

  bool AtEnd() override;
  // An empty line when the file has shrunk to end right before the line AtEnd saw.
  std::string_view ReadLine() override;
  std::optional<std::string_view> NextMatch(const Matcher& matcher) override;
  void SetBlockHook(std::function<void()> hook) override { block_hook_ = std::move(hook); }
  std::uint64_t Position() const override {
    return static_cast<std::uint64_t>(base_ + static_cast<std::int64_t>(pos_));
  }

 private:
  // Thrown where the reader finds that the file shrank under the window it looks at; the
  // data then end at `valid_end` (a file offset) and the public call starts over.
  struct Shrank {
    std::uint64_t valid_end;
  };
  std::string_view ReadLineHere();
  std::optional<std::string_view> NextMatchHere(const Matcher& matcher);
  // Makes the next unread byte available and settles a pending LF; false at the end.
  bool SettleNextByte();
  // Moves the unread tail to the front when the free room is short, then reads one
  // block behind it. Only called before the end of the data is known. With `defer_mark`
  // the new bytes are not yet cut at an end-of-file mark: the caller must look at every
  // one of them (CutAtMark or Matcher::FindBeforeMark) before it uses end_.
  void ReadBlock(bool defer_mark = false);
  // ReadBlock's two ways: reading a block behind the unread tail into the buffer, or
  // taking the next block of the window, moving on to the window that holds the tail and
  // what follows when this one is used up. Both return the index of the first new byte
  // (end_ when there is none).
  std::size_t ReadIntoBuffer();
  std::size_t NextWindow();
  // Throws Shrank when the bytes before index `through` of the window are no longer all
  // the file's own.
  void CheckStillThere(std::size_t through);
  // Ends the data at file offset `valid_end`, though never before pos_.
  void EndAt(std::uint64_t valid_end);
  // Cuts the data at the first end-of-file mark in [from, end_), if any; the bytes before
  // `from` (and before mark_free_end_) are known to hold none.
  void CutAtMark(std::size_t from);
  // Consumes the line [start, cr) and its line end (cr is the CR or, for a last line
  // without a line end, end_), settling the LF at once as ReadLine does; returns it.
  std::string_view TakeLine(std::size_t start, std::size_t cr);
  // The start of the line after the CR at `cr`; sets lf_pending_ when the byte that
  // might be its LF is not read yet.
  std::size_t AfterLineEnd(std::size_t cr);
  // Checks that every line from pos_ up to `target` (a line start, or end_ once the data
  // end there) is not over-long, hopping from line end to line end within windows of
  // lines::kMaxLength + 1 bytes; leaves pos_ at `target`. Failure 15 otherwise.
  void CheckLinesUpTo(std::size_t target);
  // NextMatch for an empty search text or one that no file line can hold.
  std::optional<std::string_view> NextNonEmptyLine();
  std::optional<std::string_view> SkipToEnd();
  // Checks the complete lines from pos_ on, moves pos_ to the unfinished last one (which
  // must not already be too long) and reads a block behind it. `cr_free` bytes from pos_
  // are known to hold no CR and is updated; `resume` is an index below which no match
  // starts, returned relative to the new pos_.
  std::size_t ReadOnPastCompleteLines(std::size_t& cr_free, std::size_t resume, bool defer_mark);
  [[noreturn]] void LineTooLong(std::size_t line_start);

  ByteSource& source_;
  WindowSource* windows_ = nullptr;  // set when the bytes are looked at in place
  std::size_t block_size_;
  std::function<void()> block_hook_;
  std::size_t capacity_ = 0;
  ReadBuffer buffer_;              // the blocks read, unless windows_
  const char* data_ = nullptr;     // the buffer, or the window
  std::int64_t base_ = 0;          // file offset of data_[0] (negative at first in the buffer)
  std::size_t pos_ = 0;            // next unread byte
  std::size_t end_ = 0;            // end of the valid data (an end-of-file mark is cut off)
  std::size_t window_end_ = 0;     // end of the window's bytes (end_ goes there by blocks)
  std::size_t mark_free_end_ = 0;  // [0, mark_free_end_) is known to hold no end-of-file mark
  bool data_ended_ = false;        // physical end or end-of-file mark met: no further read
  bool lf_pending_ = false;        // pos_ follows a CR whose possible LF is not yet read
  std::string line_copy_;          // a line kept across the read that settles its LF
};

}  // namespace mirelka::scan
