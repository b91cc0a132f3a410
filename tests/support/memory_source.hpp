// A gazetteer held in memory, for everything above the file access: tests, the fuzz
// target and the benchmarks. Blocks are copied out as read(2) copies them, and, when asked
// for, by place as pread(2) does (from any thread), or as windows looked at in place, as a
// mapped file's (in a copy of the bytes of which only the current window may be read: with
// AddressSanitizer, a look outside it is reported); a read can be made to fail from a given offset
// on, and the bytes can shrink while they are read. Parts can also be looked at in place, as
// the parallel scan's workers look at a mapped file's (each look a copy of exactly its
// bytes), be cut short at the first look that reaches past a given offset, or show zeros in
// a stretch as a mapped file's pages replaced after a fault do. The bytes are
// not owned and must outlive the source.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/byte_source.hpp"

namespace mirelka::testing {

class MemorySource : public scan::ByteSource,
                     public scan::PositionalSource,
                     public scan::WindowSource {
 public:
  explicit MemorySource(std::string_view bytes, bool positional = false)
      : bytes_(bytes), positional_(positional), visible_(bytes.size()) {}
  ~MemorySource() override {
    if (copy_) ASAN_UNPOISON_MEMORY_REGION(copy_.get(), bytes_.size());
  }
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

  // Reads that reach `offset` get the bytes before it, then fail with `error`.
  void FailFrom(std::size_t offset, int error = EIO) {
    fail_from_ = offset;
    error_ = error;
  }
  // From now on the source holds only its first `size` bytes; the window handed out
  // holds zeros past them.
  void ShrinkTo(std::size_t size) {
    visible_ = std::min(size, bytes_.size());
    if (copy_) {
      ASAN_UNPOISON_MEMORY_REGION(copy_.get(), bytes_.size());
      std::memset(copy_.get() + visible_, 0, bytes_.size() - visible_);
      Expose(window_start_, window_end_);
    }
  }
  // Hands the bytes out as windows from now on: starting at multiples of `alignment`, of
  // `size` bytes or as many as asked for. After a shrink, a window still holds the bytes
  // past the new end, as zeros, as a mapped file's pages do.
  void UseWindows(std::size_t size, std::size_t alignment = 1) {
    window_size_ = std::max<std::size_t>(size, 1);
    alignment_ = std::max<std::size_t>(alignment, 1);
  }
  // The size the source tells, as files of /proc tell 0 whatever they hold.
  void TellSize(std::uint64_t size) { told_size_ = size; }
  // Lets the parts be looked at in place (NewPartView). With `stale`, a look after a cut
  // still shows the bytes that were there past the new end; else zeros, as a mapped
  // file's vanished pages.
  void UseParts(bool stale = false) {
    parts_ = true;
    stale_ = stale;
  }
  // Looks at parts show zeros in [from, to), as a stretch of a mapped file's pages replaced
  // after a fault, and no look that reaches into it is intact; reads give the bytes.
  void ReplaceInLooks(std::size_t from, std::size_t to) {
    replaced_from_ = from;
    replaced_to_ = to;
  }
  // The first look at a part that reaches past `size` cuts the bytes to their first `size`
  // first (the looks before, which all end there, see nothing of it).
  void CutWhenLookedPast(std::size_t size) { cut_at_ = std::min(size, bytes_.size()); }

  std::unique_ptr<scan::PartView> NewPartView() override {
    if (!parts_) return nullptr;
    return std::make_unique<View>(*this);
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    ++reads;
    const std::size_t limit = Limit();
    if (handed_out >= limit && fail_from_ && *fail_from_ < visible_) {
      failure::RaiseFailure(failure::FailureForErrno(error_), reads == 1
                                                                  ? failure::site::kReadFirstBlock
                                                                  : failure::site::kReadNextBlock);
    }
    const std::size_t n = handed_out < limit ? std::min(size, limit - handed_out) : 0;
    std::memcpy(buffer, bytes_.data() + handed_out, n);
    handed_out += n;
    return n;
  }

  scan::PositionalSource* Positional() override { return positional_ ? this : nullptr; }
  std::uint64_t Size() const override { return told_size_.value_or(bytes_.size()); }
  std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) override {
    ++positional_reads;
    error = 0;
    const std::size_t limit = Limit();
    if (offset >= limit) {
      if (fail_from_ && *fail_from_ < visible_) error = error_;
      return 0;
    }
    const std::size_t n = std::min<std::size_t>(size, limit - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

  std::optional<std::uint64_t> SizeNow() override { return visible_.load(); }
  scan::WindowSource* Windows() override { return window_size_ != 0 ? this : nullptr; }
  scan::WindowSource::Window WindowAt(std::uint64_t from, std::size_t at_least) override {
    ++windows;
    const std::size_t limit = std::min(bytes_.size(), fail_from_.value_or(bytes_.size()));
    const std::size_t start = from / alignment_ * alignment_;
    const std::size_t want = std::max(start + window_size_, from + at_least);
    const std::size_t end = std::max<std::size_t>(std::min(want, limit), from + at_least - 1);
    if (end < from + at_least && fail_from_ && *fail_from_ < visible_) {
      failure::RaiseFailure(failure::FailureForErrno(error_), windows == 1
                                                                  ? failure::site::kReadFirstBlock
                                                                  : failure::site::kReadNextBlock);
    }
    if (!copy_) {
      copy_.reset(new char[std::max<std::size_t>(bytes_.size(), 1)]);
      std::memcpy(copy_.get(), bytes_.data(), visible_);
      std::memset(copy_.get() + visible_, 0, bytes_.size() - visible_);
      Expose(0, 0);
    }
    // Windows only move on: what the last one left behind is closed, what it did not
    // reach opened.
    if (start >= window_start_ && end >= window_end_) {
      ASAN_POISON_MEMORY_REGION(copy_.get() + window_start_,
                                std::min(start, window_end_) - window_start_);
      const std::size_t open_from = std::max(start, window_end_);
      ASAN_UNPOISON_MEMORY_REGION(copy_.get() + open_from, end - open_from);
    } else {
      Expose(start, end);
    }
    window_start_ = start;
    window_end_ = end;
    return {copy_.get() + start, start, end - start};
  }
  std::uint64_t ValidEnd(std::uint64_t through) override {
    return std::min<std::uint64_t>(through, visible_.load());
  }

  std::size_t visible() const { return visible_.load(); }

  int reads = 0;                          // calls of Read so far
  int windows = 0;                        // calls of WindowAt so far
  std::size_t handed_out = 0;             // bytes handed out by Read so far
  std::atomic<int> positional_reads = 0;  // calls of ReadAt so far

 private:
  // A part's bytes in a buffer of exactly their size, so that a look past them is seen.
  class View : public scan::PartView {
   public:
    explicit View(MemorySource& source) : source_(source) {}
    const char* Look(std::uint64_t offset, std::size_t size, int& error) override {
      error = 0;
      const std::lock_guard lock(source_.parts_mutex_);
      if (source_.cut_at_ && offset + size > *source_.cut_at_) {
        source_.visible_ = *source_.cut_at_;
        source_.cut_at_.reset();
      }
      copy_ = std::make_unique<char[]>(std::max<std::size_t>(size, 1));
      const std::size_t shown = std::min(source_.visible_.load(), source_.bytes_.size());
      for (std::size_t i = 0; i < size; ++i) {
        const std::size_t at = static_cast<std::size_t>(offset) + i;
        const bool gone = at >= shown || (source_.fail_from_ && at >= *source_.fail_from_);
        const bool replaced = at >= source_.replaced_from_ && at < source_.replaced_to_;
        copy_[i] = (gone && !source_.stale_) || replaced ? '\0' : source_.bytes_[at];
      }
      return copy_.get();
    }
    bool Intact(std::uint64_t from, std::uint64_t through) override {
      const std::lock_guard lock(source_.parts_mutex_);
      if (from < source_.replaced_to_ && source_.replaced_from_ < through) return false;
      const std::size_t visible = source_.visible_.load();
      // A read failing before `through` stands for a page that could not be given.
      if (source_.fail_from_ && *source_.fail_from_ < visible && through > *source_.fail_from_) {
        return false;
      }
      return through <= visible;
    }

   private:
    MemorySource& source_;
    std::unique_ptr<char[]> copy_;
  };

  std::size_t Limit() const { return std::min(visible_.load(), fail_from_.value_or(visible_)); }

  std::string_view bytes_;
  bool positional_;
  std::atomic<std::size_t> visible_;
  std::optional<std::size_t> fail_from_;
  std::optional<std::uint64_t> told_size_;
  std::size_t window_size_ = 0;  // 0: no windows
  std::size_t alignment_ = 1;
  // Only [start, end) of the copy may be read.
  void Expose(std::size_t start, std::size_t end) {
    ASAN_POISON_MEMORY_REGION(copy_.get(), bytes_.size());
    ASAN_UNPOISON_MEMORY_REGION(copy_.get() + start, end - start);
  }

  std::unique_ptr<char[]> copy_;  // the bytes as the windows show them
  bool parts_ = false;
  bool stale_ = false;
  std::optional<std::size_t> cut_at_;
  std::size_t replaced_from_ = 0;  // [replaced_from_, replaced_to_) shows zeros in looks
  std::size_t replaced_to_ = 0;
  std::mutex parts_mutex_;
  std::size_t window_start_ = 0;
  std::size_t window_end_ = 0;
  int error_ = EIO;
};

}  // namespace mirelka::testing
