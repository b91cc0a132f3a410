// The sequential reader: blocks read into a buffer or windows looked at in place, cut into
// lines at CR, up to the data end.
#include "lookup/scan/sequential_reader.hpp"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <new>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "lookup/scan/line_rules.hpp"

namespace mirelka::scan {

namespace {

// Small blocks still get room for many reads between two moves of the unread tail, so
// moving it costs little per byte whatever the block size.
constexpr std::size_t kMinimumRoom = 8192;
// The unread tail (at most one unfinished line) is moved to end here, so that blocks are
// read to page-aligned places: the kernel copies into those fastest.
constexpr std::size_t kHeadRoom = 2 * kBufferPageSize;
static_assert(kHeadRoom >= lines::kMaxLength);

std::size_t IndexIn(const char* buffer, const void* at) {
  return static_cast<std::size_t>(static_cast<const char*>(at) - buffer);
}

}  // namespace

SequentialReader::SequentialReader(ByteSource& source, std::size_t block_size)
    : source_(source), block_size_(std::max<std::size_t>(block_size, 1)) {
  try {
    line_copy_.reserve(lines::kMaxLength);
  } catch (const std::bad_alloc&) {
    failure::RaiseFailure(failure::kMemory, failure::site::kOutOfMemory);
  }
  windows_ = source.Windows();
  if (windows_ == nullptr) {
    const std::size_t room = 2 * std::max(block_size_, kMinimumRoom);
    capacity_ = kHeadRoom + InBufferPages(room);
    buffer_ = AllocateReadBuffer(capacity_);
    data_ = buffer_.get();
    pos_ = end_ = mark_free_end_ = kHeadRoom;
    base_ = -static_cast<std::int64_t>(kHeadRoom);
  }
  ReadBlock();
}

void SequentialReader::ReadBlock(bool defer_mark) {
  if (block_hook_) block_hook_();
  const std::size_t read_at = windows_ != nullptr ? NextWindow() : ReadIntoBuffer();
  // Every byte before read_at has been looked at for the mark (moved or not).
  mark_free_end_ = read_at;
  if (end_ == read_at) {
    data_ended_ = true;
    return;
  }
  if (!defer_mark) CutAtMark(read_at);
}

std::size_t SequentialReader::ReadIntoBuffer() {
  char* const buffer = buffer_.get();
  if (capacity_ - end_ < block_size_) {
    const std::size_t tail = end_ - pos_;  // never longer than a line may be
    const std::size_t moved_to = kHeadRoom - tail;
    std::memmove(buffer + moved_to, buffer + pos_, tail);
    base_ += static_cast<std::int64_t>(pos_) - static_cast<std::int64_t>(moved_to);
    pos_ = moved_to;
    end_ = kHeadRoom;
  }
  const std::size_t read_at = end_;
  end_ += std::min(source_.Read(buffer + end_, block_size_), block_size_);
  return read_at;
}

std::size_t SequentialReader::NextWindow() {
  const auto pos = static_cast<std::uint64_t>(base_) + pos_;
  const auto end = static_cast<std::uint64_t>(base_) + end_;
  // A file found shrunk under the window gives no further bytes: those left in this
  // window are cut where the next line to be handed out shows where the file ends now.
  if (windows_->ValidEnd(end) < end) return end_;
  std::size_t read_at = end_;
  if (end_ == window_end_) {
    // The unread tail (at most one unfinished line) and at least one byte more.
    const WindowSource::Window window = windows_->WindowAt(pos, end_ - pos_ + 1);
    data_ = window.data;
    base_ = static_cast<std::int64_t>(window.offset);
    pos_ = static_cast<std::size_t>(pos - window.offset);
    read_at = static_cast<std::size_t>(end - window.offset);
    assert(window.size >= read_at);  // a window holds at least the bytes handed out before
    window_end_ = std::max(read_at, window.size);
  }
  // The window is taken a block at a time, as blocks read would be: each is looked at
  // for matches, line ends and the end mark while it is in the processor's cache.
  end_ = std::min(window_end_, read_at + block_size_);
  return read_at;
}

void SequentialReader::CheckStillThere(std::size_t through) {
  if (windows_ == nullptr) return;
  const std::uint64_t want = static_cast<std::uint64_t>(base_) + through;
  const std::uint64_t valid = windows_->ValidEnd(want);
  if (valid < want) throw Shrank{valid};
}

void SequentialReader::EndAt(std::uint64_t valid_end) {
  // The data end where the file ends now; what was read before that stays read.
  const std::uint64_t window_start = static_cast<std::uint64_t>(base_);
  const std::size_t at =
      valid_end > window_start
          ? static_cast<std::size_t>(std::min<std::uint64_t>(valid_end - window_start, end_))
          : 0;
  end_ = std::max(at, pos_);
  mark_free_end_ = std::min(mark_free_end_, end_);
  data_ended_ = true;
  // A pending LF belongs to a line end at end_, which is no more; one noted for a tail
  // that pos_ had not yet moved to would eat a real LF at pos_.
  lf_pending_ = false;
}

void SequentialReader::CutAtMark(std::size_t from) {
  // Nothing from the first end-of-file mark on belongs to the data, and nothing after it
  // is read.
  from = std::max(from, mark_free_end_);
  if (const std::size_t mark = lines::FindEndOfData(data_, from, end_); mark != lines::kNone) {
    end_ = mark;
    data_ended_ = true;
  }
  mark_free_end_ = end_;
}

bool SequentialReader::SettleNextByte() {
  for (;;) {
    if (pos_ < end_) {
      if (lf_pending_) {
        lf_pending_ = false;
        if (lines::EndGoesOnWith(data_[pos_])) {
          ++pos_;
          continue;
        }
      }
      return true;
    }
    if (data_ended_) {
      lf_pending_ = false;
      return false;
    }
    ReadBlock();
  }
}

bool SequentialReader::AtEnd() { return !SettleNextByte(); }

std::size_t SequentialReader::AfterLineEnd(std::size_t cr) {
  if (!lines::EndSettled(cr, end_, data_ended_)) lf_pending_ = true;
  return lines::After(data_, cr, end_);
}

void SequentialReader::LineTooLong(std::size_t line_start) {
  // The bytes that show the line over-long.
  CheckStillThere(std::min(end_, line_start + lines::kMaxLength + 1));
  pos_ = line_start;
  lf_pending_ = false;
  failure::RaiseFailure(failure::kTooLong, failure::site::kLineTooLong);
}

std::string_view SequentialReader::TakeLine(std::size_t start, std::size_t cr) {
  std::string_view line(data_ + start, cr - start);
  if (windows_ != nullptr) {
    // Copied before the look at whether the file still holds these bytes, so that what
    // is handed out is what was checked, whatever happens to the file afterwards.
    line_copy_.assign(line);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CheckStillThere(cr < end_ ? cr + 1 : end_);
    line = line_copy_;
  }
  if (cr == end_) {  // the last line, without a line end
    pos_ = end_;
    return line;
  }
  if (lines::EndSettled(cr, end_, data_ended_)) {
    pos_ = lines::After(data_, cr, end_);
    return line;
  }
  // The CR was the last byte read: the next block tells whether an LF follows. The read
  // may move the buffer's contents, so the line is kept apart.
  pos_ = cr + 1;
  if (windows_ == nullptr) {
    line_copy_.assign(line);
    line = line_copy_;
  }
  ReadBlock();
  if (pos_ < end_ && lines::EndGoesOnWith(data_[pos_])) ++pos_;
  return line;
}

std::string_view SequentialReader::ReadLine() {
  for (;;) {
    try {
      return ReadLineHere();
    } catch (const Shrank& shrank) {
      EndAt(shrank.valid_end);
      // Nothing of the line is left: the file ended right before it.
      if (!SettleNextByte()) return {};
    }
  }
}

std::string_view SequentialReader::ReadLineHere() {
  if (!SettleNextByte()) failure::RaiseFailure(failure::kReadPastEnd, failure::site::kReadAtEnd);
  std::size_t scanned = 0;  // bytes from pos_ known to hold no CR
  for (;;) {
    const char* const buffer = data_;
    const std::size_t from = pos_ + scanned;
    if (const std::size_t cr = lines::FindEnd(buffer, from, end_); cr != lines::kNone) {
      if (lines::TooLong(cr - pos_)) LineTooLong(pos_);
      return TakeLine(pos_, cr);
    }
    if (lines::TooLong(end_ - pos_)) LineTooLong(pos_);
    if (data_ended_) return TakeLine(pos_, end_);
    scanned = end_ - pos_;
    ReadBlock();
  }
}

void SequentialReader::CheckLinesUpTo(std::size_t target) {
  const std::size_t too_long = lines::FirstTooLong(data_, pos_, target);
  if (too_long != lines::kNone) LineTooLong(too_long);
  pos_ = target;
}

std::size_t SequentialReader::ReadOnPastCompleteLines(std::size_t& cr_free, std::size_t resume,
                                                      bool defer_mark) {
  const std::size_t from = pos_ + cr_free;
  const std::size_t cr = lines::FindLastEnd(data_, from, end_);
  const std::size_t tail = cr != lines::kNone ? AfterLineEnd(cr) : pos_;
  CheckLinesUpTo(tail);
  if (lines::TooLong(end_ - pos_)) LineTooLong(pos_);
  cr_free = end_ - pos_;
  const std::size_t searched = resume > pos_ ? resume - pos_ : 0;
  ReadBlock(defer_mark);
  return searched;
}

std::optional<std::string_view> SequentialReader::NextNonEmptyLine() {
  while (!AtEnd()) {
    const std::string_view line = ReadLine();
    if (!line.empty()) return line;
  }
  return std::nullopt;
}

std::optional<std::string_view> SequentialReader::SkipToEnd() {
  std::size_t cr_free = 0;
  while (SettleNextByte()) {
    if (data_ended_) {
      CheckLinesUpTo(end_);
      break;
    }
    ReadOnPastCompleteLines(cr_free, 0, false);
  }
  return std::nullopt;
}

std::optional<std::string_view> SequentialReader::NextMatch(const Matcher& matcher) {
  for (;;) {
    try {
      const std::optional<std::string_view> line = NextMatchHere(matcher);
      // A window looked at in place may have been written to since the line was found in
      // it: the line handed out is a copy, and only one that still holds the text.
      if (!line || windows_ == nullptr || matcher.Matches(*line)) return line;
    } catch (const Shrank& shrank) {
      // The search goes on from the line it stood at, in the data as far as they are left.
      EndAt(shrank.valid_end);
    }
  }
}

std::optional<std::string_view> SequentialReader::NextMatchHere(const Matcher& matcher) {
  if (matcher.folded().empty()) return NextNonEmptyLine();
  if (!matcher.CanMatchFileLine()) return SkipToEnd();
  const std::size_t size = matcher.folded().size();
  std::size_t searched = 0;  // no match starts in the first `searched` bytes from pos_
  std::size_t cr_free = 0;   // the first `cr_free` bytes from pos_ hold no CR
  // The blocks read here are looked at for the end-of-file mark in the same pass that
  // searches them for the first match (a pass of its own would cost as much again as the
  // search on texts that match nothing): every byte of [pos_ + searched, end_) before the
  // first match is looked at, and the bytes before pos_ + searched had been before the read.
  while (SettleNextByte()) {
    const char* const buffer = data_;
    const char* data_end = buffer + end_;
    const char* hit = matcher.FindBeforeMark(buffer + pos_ + searched, data_end);
    // No mark before the match or before data_end; cut the data at the first one after.
    CutAtMark(hit != nullptr ? IndexIn(buffer, hit) + size : IndexIn(buffer, data_end));
    data_end = buffer + end_;
    std::size_t resume = end_ + 1 > size ? end_ + 1 - size : 0;
    for (; hit != nullptr; hit = matcher.Find(hit + 1, data_end)) {
      const std::size_t at = IndexIn(buffer, hit);
      // An LF right after a CR is part of a line end, not of a line.
      if (lines::InLineEnd(buffer, pos_, at)) continue;
      std::size_t cr = lines::FindEnd(buffer, at + size, end_);
      if (cr == lines::kNone) {
        if (!data_ended_) {
          resume = at;  // its line goes on in the next block
          break;
        }
        cr = end_;
      }
      // At or before `at`, which is no byte of a line end.
      const std::size_t start = lines::StartOf(buffer, pos_, at, end_);
      CheckLinesUpTo(start);
      if (lines::TooLong(cr - start)) LineTooLong(start);
      return TakeLine(start, cr);
    }
    if (data_ended_) {
      CheckLinesUpTo(end_);
      break;
    }
    resume = std::max(resume, pos_ + searched);
    searched = ReadOnPastCompleteLines(cr_free, resume, true);
  }
  return std::nullopt;
}

}  // namespace mirelka::scan
