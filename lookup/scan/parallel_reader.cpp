// The parallel reader: workers filling the buffers part by part, and the caller taking
// the parts in file order.
#include "lookup/scan/parallel_reader.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/scan_threads.hpp"

namespace mirelka::scan {

namespace {

using format::kCarriageReturn;
using format::kLineFeed;

using Kind = PartStop::Kind;

}  // namespace

ParallelReader::ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                               unsigned threads, const ScanOptions& options)
    : source_(source),
      size_(size),
      matcher_(matcher),
      part_size_(std::max<std::size_t>(options.part_size, 1)),
      first_overlap_(std::min(std::max<std::size_t>(options.first_overlap, 1), kPartOverlap)),
      part_count_(std::max<std::uint64_t>(1, (size + part_size_ - 1) / part_size_)) {
  threads = std::clamp(threads, 1u, kMaxScanThreads);
  const std::size_t buffers = std::clamp<std::size_t>(
      options.buffers != 0 ? options.buffers : 2 * threads, 1, kMaxScanBuffers);
  slots_.resize(buffers);
  for (Slot& slot : slots_) slot.buffer = AllocateReadBuffer(part_size_ + kPartOverlap);
  try {
    for (unsigned i = 0; i < threads; ++i) {
      {
        const std::lock_guard lock(mutex_);
        ++workers_;
      }
      RunOnScanThread([this] { Work(); });
    }
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      --workers_;  // the one that did not start
    }
    StopWorkers();
    throw;
  }
}

ParallelReader::~ParallelReader() { StopWorkers(); }

void ParallelReader::StopWorkers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  std::unique_lock lock(mutex_);
  worker_done_.wait(lock, [this] { return workers_ == 0; });
}

void ParallelReader::Work() {
  // The last the worker does: after this, it touches nothing of the reader, which may be
  // gone as soon as the lock is released.
  auto done = [this] {
    const std::lock_guard lock(mutex_);
    --workers_;
    worker_done_.notify_all();
  };
  for (;;) {
    std::uint64_t part = 0;
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] {
        return stopping_ || (next_part_ < part_count_ && next_part_ < consumed_ + slots_.size());
      });
      if (stopping_) {
        lock.unlock();
        return done();
      }
      part = next_part_++;
      slot = &slots_[part % slots_.size()];
    }
    Fill(*slot, part);
    bool awaited = false;
    {
      const std::lock_guard lock(mutex_);
      slot->part = part;
      slot->ready = true;
      awaited = awaited_part_ == part;
    }
    // Only the part the reader waits for is worth waking it.
    if (awaited) part_ready_.notify_one();
  }
}

std::size_t ParallelReader::ReadFully(char* buffer, std::size_t size, std::uint64_t offset,
                                      int& error) {
  std::size_t got = 0;
  while (got < size) {
    const std::size_t n = source_.ReadAt(buffer + got, size - got, offset + got, error);
    if (error != 0 || n == 0) break;
    got += n;
  }
  return got;
}

void ParallelReader::Fill(Slot& slot, std::uint64_t part) {
  const std::uint64_t offset = PartOffset(part);
  const std::uint64_t left = size_ > offset ? size_ - offset : 0;
  const auto range = static_cast<std::size_t>(std::min<std::uint64_t>(part_size_, left));
  const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(range + kPartOverlap, left));
  char* const buffer = slot.buffer.get();
  int error = 0;
  std::size_t want = std::min(range + first_overlap_, window);
  std::size_t valid = ReadFully(buffer, want, offset, error);
  auto data_end = [&] {
    if (error != 0) return DataEnd::kError;
    // A short read: the file is shorter now than when it was opened.
    if (valid < want || valid == left) return DataEnd::kEnd;
    return DataEnd::kMore;
  };
  // Most parts' last line ends in the first bytes behind them; only the others read on.
  if (data_end() == DataEnd::kMore && !PartHasItsLastLineEnd(buffer, valid, range)) {
    want = window;
    valid += ReadFully(buffer + valid, want - valid, offset + valid, error);
  }
  PartFindings& findings = slot.findings;
  const DataEnd end = data_end();
  try {
    ScanPart(buffer, valid, range, part == 0, end, matcher_, findings);
    if (end == DataEnd::kError) {
      findings.failure =
          failure::Failure{failure::FailureForErrno(error), failure::site::kReadNextBlock};
      findings.error_at = valid;
    }
  } catch (const std::bad_alloc&) {
    findings.matches.clear();
    findings.stop = PartStop{Kind::kError, 0};
    findings.failure = failure::Failure{failure::kMemory, failure::site::kOutOfMemory};
    findings.error_at = 0;
  }
}

void ParallelReader::Settle() {
  for (;;) {
    if (current_ == nullptr) {
      std::unique_lock lock(mutex_);
      const Slot& slot = slots_[part_ % slots_.size()];
      awaited_part_ = part_;
      part_ready_.wait(lock, [&] { return slot.ready && slot.part == part_; });
      awaited_part_ = kNoPart;
      current_ = &slot;
    }
    const PartStop& stop = current_->findings.stop;
    if (stop.kind != Kind::kContinue || part_ + 1 >= part_count_ ||
        pos_ < PartOffset(part_) + stop.at) {
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      slots_[part_ % slots_.size()].ready = false;
      consumed_ = part_ + 1;
    }
    // One buffer is free: one worker can go on.
    work_ready_.notify_one();
    ++part_;
    current_ = nullptr;
    match_index_ = 0;
    if (block_hook_) block_hook_();
  }
}

void ParallelReader::RaiseReadFailure() const {
  const PartFindings& findings = current_->findings;
  const bool first_block = PartOffset(part_) + findings.error_at == 0;
  failure::RaiseFailure(findings.failure.number,
                        first_block && findings.failure.number != failure::kMemory
                            ? failure::site::kReadFirstBlock
                            : findings.failure.position);
}

void ParallelReader::RaiseTooLong(std::uint64_t at) {
  pos_ = at;
  failure::RaiseFailure(failure::kTooLong, failure::site::kLineTooLong);
}

std::string_view ParallelReader::TakeLine() {
  const PartFindings& findings = current_->findings;
  const char* const buffer = current_->buffer.get();
  const std::uint64_t base = PartOffset(part_);
  const auto from = static_cast<std::size_t>(pos_ - base);
  const std::size_t end = std::max(findings.data_end, from);
  const void* cr = std::memchr(buffer + from, kCarriageReturn, end - from);
  const std::size_t to =
      cr == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(cr) - buffer);
  // Only a file changed while it is read can get here with a line that is too long.
  if (to - from > kMaxLineLength) RaiseTooLong(pos_);
  std::size_t next = to;
  if (cr != nullptr) {
    ++next;
    if (next < end && buffer[next] == kLineFeed) ++next;
  }
  pos_ = base + next;
  return std::string_view(buffer + from, to - from);
}

bool ParallelReader::AtEnd() {
  Settle();
  const PartFindings& findings = current_->findings;
  const std::uint64_t base = PartOffset(part_);
  switch (findings.stop.kind) {
    case Kind::kContinue:  // only on the last part, of a file changed meanwhile
    case Kind::kEnd:
      return pos_ >= base + findings.stop.at;
    case Kind::kError:
      if (pos_ >= base + findings.error_at) RaiseReadFailure();
      return false;
    case Kind::kTooLong:
      return false;
  }
  return false;
}

std::string_view ParallelReader::ReadLine() {
  Settle();
  const PartFindings& findings = current_->findings;
  const std::uint64_t at = PartOffset(part_) + findings.stop.at;
  if (pos_ >= at) {
    switch (findings.stop.kind) {
      case Kind::kTooLong:
        RaiseTooLong(at);
      case Kind::kError:
        RaiseReadFailure();
      case Kind::kContinue:
      case Kind::kEnd:
        failure::RaiseFailure(failure::kReadPastEnd, failure::site::kReadAtEnd);
    }
  }
  return TakeLine();
}

std::optional<std::string_view> ParallelReader::NextMatch(const Matcher& matcher) {
  if (&matcher != &matcher_ && matcher.folded() != matcher_.folded()) {
    while (!AtEnd()) {
      const std::string_view line = ReadLine();
      if (matcher.Matches(line)) return line;
    }
    return std::nullopt;
  }
  for (;;) {
    Settle();
    const PartFindings& findings = current_->findings;
    const std::uint64_t base = PartOffset(part_);
    while (match_index_ < findings.matches.size() && base + findings.matches[match_index_] < pos_) {
      ++match_index_;
    }
    if (match_index_ < findings.matches.size()) {
      pos_ = base + findings.matches[match_index_++];
      return TakeLine();
    }
    const std::uint64_t at = base + findings.stop.at;
    switch (findings.stop.kind) {
      case Kind::kContinue:
        pos_ = std::max(pos_, at);
        if (part_ + 1 >= part_count_) return std::nullopt;
        break;
      case Kind::kEnd:
        pos_ = std::max(pos_, at);
        return std::nullopt;
      case Kind::kTooLong:
        RaiseTooLong(at);
      case Kind::kError:
        pos_ = std::max(pos_, at);
        RaiseReadFailure();
    }
  }
}

}  // namespace mirelka::scan
