// The parallel reader: workers looking at or reading the parts and finding what they hold,
// and the caller taking the parts in file order.
#include "lookup/scan/parallel_reader.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/file_window.hpp"
#include "lookup/scan/line_rules.hpp"
#include "lookup/scan/scan_threads.hpp"

namespace mirelka::scan {

namespace {

using Kind = PartStop::Kind;

}  // namespace

namespace {

// One view per buffer when the source can be looked at in place and the first part can
// be; none otherwise (the parts are read).
std::vector<std::unique_ptr<PartView>> PartViews(PositionalSource& source, std::size_t count,
                                                 const ScanOptions& options) {
  std::vector<std::unique_ptr<PartView>> views;
  if (!options.map_parts) return views;
  for (std::size_t i = 0; i < count; ++i) {
    views.push_back(source.NewPartView());
    if (!views.back()) return {};
  }
  int error = 0;
  if (views.front()->Look(0, 1, error) == nullptr) return {};
  return views;
}

// The size of the parts where many lines match: a power-of-two share of the large parts'
// size, so that a large part can start again at a multiple of its size.
std::size_t DensePartSize(const ScanOptions& options, std::size_t part_size, bool mapped) {
  std::size_t size = options.dense_part_size != 0 ? options.dense_part_size
                     : mapped                     ? kDenseMappedPartSize
                                                  : part_size;
  size = std::clamp<std::size_t>(size, 1, part_size);
  return part_size % size == 0 ? size : part_size;
}

std::size_t BufferCount(const ScanOptions& options, unsigned threads) {
  threads = std::clamp(threads, 1u, kMaxScanThreads);
  // Twice the threads: while the reader scans a part itself, the workers go on with the
  // parts behind it (with one slot more than the threads they stood still: 1.3 to 1.6 times
  // the time on 8 threads).
  return std::clamp<std::size_t>(options.buffers != 0 ? options.buffers : 2 * threads, 1,
                                 kMaxScanBuffers);
}

}  // namespace

ParallelReader::ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                               unsigned threads, const ScanOptions& options, const MatchForm* form)
    : ParallelReader(source, size, matcher, threads, options, form,
                     PartViews(source, BufferCount(options, threads), options)) {}

ParallelReader::ParallelReader(PositionalSource& source, std::uint64_t size, const Matcher& matcher,
                               unsigned threads, const ScanOptions& options, const MatchForm* form,
                               std::vector<std::unique_ptr<PartView>> views)
    : source_(source),
      size_(size),
      matcher_(matcher),
      form_(form),
      mapped_(!views.empty()),
      part_size_(std::max<std::size_t>(options.part_size != 0 ? options.part_size
                                       : mapped_              ? kMappedPartSize
                                                              : kReadPartSize,
                                       1)),
      dense_part_size_(DensePartSize(options, part_size_, mapped_)),
      first_overlap_(std::min(std::max<std::size_t>(options.first_overlap, 1), kPartOverlap)) {
  threads = std::clamp(threads, 1u, kMaxScanThreads);
  line_copy_.reserve(lines::kMaxLength + 1);
  const std::size_t buffers = BufferCount(options, threads);
  slots_.resize(buffers);
  for (std::size_t i = 0; i < views.size() && i < slots_.size(); ++i) {
    slots_[i].view = std::move(views[i]);
  }
  for (Slot& slot : slots_) {
    if (!mapped_) slot.buffer = AllocateReadBuffer(part_size_ + kPartOverlap);
    if (form_ != nullptr) {
      // Every byte of a part may become a glyph of the form, and each line its 4 bytes more
      // (a line takes two bytes at least: one of its own and its line end): room for the
      // worst. Only the pages written to become the program's.
      const std::size_t bytes = part_size_ + kPartOverlap;
      slot.text_buffer =
          AllocateReadBuffer(form_->room_per_byte * bytes + 4 * (bytes / 2 + 1) + 64);
    }
  }
  workers_forget_ = mapped_ && threads > 1;
  try {
    // The calling thread is one of the threads: it scans parts itself whenever it would
    // otherwise wait for one.
    for (unsigned i = 1; i < threads; ++i) {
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
  text_free_.notify_all();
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
    std::pair<std::uint64_t, std::uint64_t> forget;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || PartToTake(); });
      if (stopping_) {
        lock.unlock();
        return done();
      }
      slot = &slots_[next_part_ % slots_.size()];
      part = TakePart(*slot);
      forget = TakeForgetBatch();
    }
    // All views look into the one mapping of the file.
    if (forget.first < forget.second) slot->view->Forget(forget.first, forget.second);
    Fill(*slot, part, true);
    // Once ready, the slot is the reader's, and may be passed and taken again at once.
    const std::pair<std::uint64_t, std::uint64_t> own{slot->offset, slot->offset + slot->size};
    bool awaited = false;
    bool forget_part = false;
    {
      const std::lock_guard lock(mutex_);
      forget_part = MakeReady(*slot, part);
      awaited = awaited_part_ == part;
    }
    // Only the part the reader waits for is worth waking it.
    if (awaited) part_ready_.notify_one();
    if (forget_part) slot->view->Forget(own.first, own.second);
  }
}

std::uint64_t ParallelReader::TakePart(Slot& slot) {
  // A large part only at a multiple of its size; small ones until then.
  const bool large = !dense_ && next_offset_ % part_size_ == 0;
  slot.offset = next_offset_;
  slot.size = large ? part_size_ : dense_part_size_;
  next_offset_ += slot.size;
  return next_part_++;
}

bool ParallelReader::MakeReady(Slot& slot, std::uint64_t part) {
  slot.part = part;
  slot.ready = true;
  // The parts taken next follow the text of this one: small where a good share of its
  // bytes became text.
  if (form_ != nullptr) dense_ = slot.text_size * kDenseShare >= Range(slot);
  return MayForgetPart(slot, part);
}

bool ParallelReader::MayForgetPart(const Slot& slot, std::uint64_t part) const {
  // Only large parts: the small ones in flight hold little, and each call flushes every
  // thread's view of the mapping.
  if (form_ == nullptr || !mapped_ || slot.size < part_size_) return false;
  // The part before looks at this part's first bytes (its last line's end) until it is
  // done: given back before that, the look would map them (a whole large folio) again.
  if (part == 0 || part - 1 < consumed_) return true;
  const Slot& before = slots_[(part - 1) % slots_.size()];
  return before.ready && before.part == part - 1;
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

void ParallelReader::Fill(Slot& slot, std::uint64_t part, bool wait) {
  if (slot.view && Look(slot, part, wait)) return;
  ReadPart(slot);
  WriteText(slot, part, wait);
}

void ParallelReader::ReadPart(Slot& slot) {
  slot.in_place = false;
  slot.text_size = 0;
  if (!slot.buffer) {
    // A part looked at in place that has to be read after all: its slot's buffer is had
    // only now.
    try {
      slot.buffer = AllocateReadBuffer(part_size_ + kPartOverlap);
    } catch (const failure::Failure&) {
      return NoMemory(slot);
    }
  }
  const std::uint64_t offset = slot.offset;
  const std::uint64_t left = size_ > offset ? size_ - offset : 0;
  const std::size_t range = Range(slot);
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
  // A read that runs while the file is cut may give zeros for the bytes past the new end
  // (the size is set first, the page cleared behind it): the size now bounds what was read.
  if (error == 0) {
    if (const std::optional<std::uint64_t> now = source_.SizeNow(); now && offset + valid > *now) {
      valid = *now > offset ? static_cast<std::size_t>(*now - offset) : 0;
      want = valid + 1;  // a short read: the data end there
    }
  }
  slot.data = buffer;
  Scan(slot, valid, range, data_end(), error);
}

bool ParallelReader::Look(Slot& slot, std::uint64_t part, bool wait) {
  const std::uint64_t offset = slot.offset;
  const std::uint64_t left = size_ > offset ? size_ - offset : 0;
  const std::size_t range = Range(slot);
  const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(range + kPartOverlap, left));
  int error = 0;
  slot.data = slot.view->Look(offset, window, error);
  if (slot.data == nullptr) return false;  // the read tells what is wrong
  slot.in_place = true;
  const DataEnd end = window == left ? DataEnd::kEnd : DataEnd::kMore;
  Scan(slot, window, range, end, 0);
  // The scan and the writing of the text looked at bytes up to the window's end: if any of
  // them may not have been the file's own (the file was cut, or a page could not be given
  // and was replaced), or a line no longer held the text when it was written (the file was
  // written to), the part is read instead, and what the read gives is what counts.
  return WriteText(slot, part, wait) && slot.view->Intact(offset, offset + window);
}

void ParallelReader::NoMemory(Slot& slot) {
  PartFindings& findings = slot.findings;
  findings.matches.clear();
  findings.stop = PartStop{Kind::kError, 0};
  findings.failure = failure::Failure{failure::kMemory, failure::site::kOutOfMemory};
  findings.error_at = 0;
  slot.data = nullptr;
  slot.text_size = 0;
}

bool ParallelReader::WriteText(Slot& slot, std::uint64_t part, bool wait) {
  slot.text_size = 0;
  const PartFindings& findings = slot.findings;
  if (form_ == nullptr || findings.matches.empty()) return true;
  if (slot.text_charge == 0) {
    // The bytes from the first matching line to the end of the last: about the text.
    const std::size_t charge = findings.matches.back().end - findings.matches.front().start + 1;
    std::unique_lock lock(mutex_);
    auto room = [&] {
      return part < consumed_ + 2 || text_held_ + charge <= kTextInFlight || !wait;
    };
    if (!room()) {
      ++text_waiters_;
      text_free_.wait(lock, [&] { return stopping_ || room(); });
      --text_waiters_;
      if (stopping_) return true;  // nobody takes the text
    }
    text_held_ += charge;
    slot.text_charge = charge;
  }
  char* const text = slot.text_buffer.get();
  char* out = text;
  // Bytes looked at in place may change under the scan (a file written to): each line is
  // copied first and written from the copy only if it still holds the text, so that what is
  // written is a line that held the text, within the bounds the scan gave it.
  char copy[lines::kMaxLength];
  for (const LineSpan span : findings.matches) {
    std::string_view line(slot.data + span.start, span.size());
    if (slot.in_place) {
      std::memcpy(copy, line.data(), line.size());
      line = std::string_view(copy, line.size());
      if (!matcher_.Matches(line)) return false;
    }
    out = form_->write(out, line);
  }
  slot.text_size = static_cast<std::size_t>(out - text);
  return true;
}

void ParallelReader::Scan(Slot& slot, std::size_t valid, std::size_t range, DataEnd end,
                          int error) {
  PartFindings& findings = slot.findings;
  try {
    ScanPart(slot.data, valid, range, slot.offset == 0, end, matcher_, findings);
    if (end == DataEnd::kError) {
      findings.failure =
          failure::Failure{failure::FailureForErrno(error), failure::site::kReadNextBlock};
      findings.error_at = valid;
    }
  } catch (const std::bad_alloc&) {
    NoMemory(slot);
  }
}

void ParallelReader::Settle() {
  for (;;) {
    if (current_ == nullptr) {
      std::unique_lock lock(mutex_);
      Slot& slot = slots_[part_ % slots_.size()];
      // Rather than wait for its part, the reader scans the next part no worker has taken
      // yet, as long as a slot is free for it.
      while (!(slot.ready && slot.part == part_)) {
        if (PartToTake()) {
          Slot& taken = slots_[next_part_ % slots_.size()];
          const std::uint64_t part = TakePart(taken);
          lock.unlock();
          // Never waiting for room for the text: the parts it would wait for wait for it.
          Fill(taken, part, false);
          lock.lock();
          if (MakeReady(taken, part)) {
            lock.unlock();
            taken.view->Forget(taken.offset, taken.offset + taken.size);
            lock.lock();
          }
        } else {
          awaited_part_ = part_;
          part_ready_.wait(lock, [&] { return slot.ready && slot.part == part_; });
          awaited_part_ = kNoPart;
        }
      }
      current_ = &slot;
    }
    const PartStop& stop = current_->findings.stop;
    if (stop.kind != Kind::kContinue || AtLastPart() || pos_ < current_->offset + stop.at) {
      return;
    }
    GiveBackText(*current_);
    bool text_waited = false;
    {
      const std::lock_guard lock(mutex_);
      current_->ready = false;
      consumed_ = part_ + 1;
      passed_offset_ = current_->offset + current_->size;
      text_held_ -= current_->text_charge;
      current_->text_charge = 0;
      text_waited = text_waiters_ > 0;
    }
    // One buffer is free: one worker can go on, and a text buffer for a part further on.
    work_ready_.notify_one();
    if (text_waited) text_free_.notify_all();
    ++part_;
    current_ = nullptr;
    ForgetPassedParts();
    match_index_ = 0;
    text_given_ = false;
    if (block_hook_) block_hook_();
  }
}

void ParallelReader::GiveBackText(Slot& slot) {
  // A large part's text, written before the parts became small, is not kept: what the
  // slots hold stays about the text of the small parts.
  // Whole pages of the system only, within the buffer (which is far larger than its text).
  if (slot.text_size <= kTextKept) return;
  const std::uintptr_t page = FileWindow::PageSize();
  const auto buffer = reinterpret_cast<std::uintptr_t>(slot.text_buffer.get());
  const std::uintptr_t from = (buffer + kTextKept + page - 1) / page * page;
  const std::uintptr_t to = (buffer + slot.text_size + page - 1) / page * page;
  if (from < to) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void ParallelReader::ForgetPassedParts() {
  if (!mapped_ || workers_forget_) return;
  std::pair<std::uint64_t, std::uint64_t> forget;
  {
    const std::lock_guard lock(mutex_);
    forget = TakeForgetBatch();
  }
  if (forget.first < forget.second) slots_.front().view->Forget(forget.first, forget.second);
}

std::pair<std::uint64_t, std::uint64_t> ParallelReader::TakeForgetBatch() {
  // The bytes before the part the reader reads are not looked at again. Given back in
  // batches: each time, every thread's view of the mapping is flushed on its processor.
  if (!mapped_ || passed_offset_ - forget_taken_ < kForgetBatch) return {0, 0};
  const std::pair<std::uint64_t, std::uint64_t> batch{forget_taken_, passed_offset_};
  forget_taken_ = passed_offset_;
  return batch;
}

void ParallelReader::RaiseReadFailure() const {
  const PartFindings& findings = current_->findings;
  const bool first_block = current_->offset + findings.error_at == 0;
  failure::RaiseFailure(findings.failure.number,
                        first_block && findings.failure.number != failure::kMemory
                            ? failure::site::kReadFirstBlock
                            : findings.failure.position);
}

void ParallelReader::RaiseTooLong(std::uint64_t at) {
  pos_ = at;
  failure::RaiseFailure(failure::kTooLong, failure::site::kLineTooLong);
}

void ParallelReader::ReadCurrentPart() {
  ReadPart(*current_);
  match_index_ = 0;
}

std::optional<std::string_view> ParallelReader::HandOut(std::size_t from, std::size_t to,
                                                        std::size_t next) {
  const char* const data = current_->data;
  const std::uint64_t base = current_->offset;
  // Copied first, then checked: what is handed out is what was checked, whatever happens
  // to the file afterwards.
  line_copy_.assign(data + from, to - from);
  if (current_->in_place) {
    // The byte after the line end was looked at too, to settle it.
    const std::uint64_t through = base + std::min(next + 1, current_->findings.data_end);
    if (!current_->view->Intact(base + from, std::max(through, base + next))) {
      ReadCurrentPart();
      return std::nullopt;
    }
  }
  pos_ = base + next;
  return std::string_view(line_copy_);
}

std::optional<std::string_view> ParallelReader::TakeLine() {
  const PartFindings& findings = current_->findings;
  const char* const data = current_->data;
  const auto from = static_cast<std::size_t>(pos_ - current_->offset);
  const std::size_t end = std::max(findings.data_end, from);
  // The scan saw this line whole and short; only a file changed meanwhile can make it
  // otherwise here. No look reaches further than one line may.
  const std::size_t reach = std::min(end, from + lines::kMaxLength + 1);
  lines::Line line = lines::LineAt(data, from, reach);
  if (line.ended) line.next = lines::After(data, line.end, end);
  if (!line.ended && reach < end) line.end = reach;  // longer than a line may be
  const std::optional<std::string_view> taken = HandOut(from, line.end, line.next);
  if (taken && lines::TooLong(taken->size())) RaiseTooLong(current_->offset + from);
  return taken;
}

std::optional<std::string_view> ParallelReader::TakeMatch(const LineSpan& span) {
  const PartFindings& findings = current_->findings;
  const std::size_t next = span.end < findings.data_end
                               ? lines::After(current_->data, span.end, findings.data_end)
                               : span.end;
  const std::optional<std::string_view> line = HandOut(span.start, span.end, next);
  // A line that no longer holds the text: the file was written to since the scan.
  if (line && current_->in_place && !matcher_.Matches(*line)) {
    ReadCurrentPart();
    return std::nullopt;
  }
  return line;
}

bool ParallelReader::AtEnd() {
  only_text_ = false;
  Settle();
  const PartFindings& findings = current_->findings;
  const std::uint64_t base = current_->offset;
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
  only_text_ = false;
  for (bool shrank = false;; shrank = true) {
    Settle();
    const PartFindings& findings = current_->findings;
    const std::uint64_t at = current_->offset + findings.stop.at;
    // A file cut short right before the line the caller was told of: an empty line, as
    // with one thread.
    if (shrank && pos_ >= at && findings.stop.kind == Kind::kEnd) return {};
    if (pos_ < at) {
      if (const std::optional<std::string_view> line = TakeLine()) return *line;
      continue;
    }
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
}

std::optional<std::string_view> ParallelReader::NextMatch(const Matcher& matcher) {
  only_text_ = false;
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
    const std::uint64_t base = current_->offset;
    while (match_index_ < findings.matches.size() &&
           base + findings.matches[match_index_].start < pos_) {
      ++match_index_;
    }
    if (match_index_ < findings.matches.size()) {
      const LineSpan span = findings.matches[match_index_++];
      if (const std::optional<std::string_view> line = TakeMatch(span)) return line;
      continue;  // the part was read again: its findings are new
    }
    const std::uint64_t at = base + findings.stop.at;
    if (!PassStop(findings.stop.kind, at)) return std::nullopt;
  }
}

bool ParallelReader::PassStop(PartStop::Kind kind, std::uint64_t at) {
  switch (kind) {
    case Kind::kContinue:
      pos_ = std::max(pos_, at);
      return !AtLastPart();
    case Kind::kEnd:
      pos_ = std::max(pos_, at);
      return false;
    case Kind::kTooLong:
      RaiseTooLong(at);
    case Kind::kError:
      pos_ = std::max(pos_, at);
      RaiseReadFailure();
  }
  return false;
}

std::optional<std::string_view> ParallelReader::NextMatchText(const Matcher& matcher,
                                                              const MatchForm& form) {
  if (!only_text_ || &form != form_ ||
      (&matcher != &matcher_ && matcher.folded() != matcher_.folded())) {
    only_text_ = false;
    return GazetteerReader::NextMatchText(matcher, form);
  }
  for (;;) {
    Settle();
    const PartFindings& findings = current_->findings;
    if (!text_given_) {
      text_given_ = true;
      if (current_->text_size > 0)
        return std::string_view(current_->text_buffer.get(), current_->text_size);
    }
    const std::uint64_t at = current_->offset + findings.stop.at;
    if (!PassStop(findings.stop.kind, at)) return std::nullopt;
  }
}

}  // namespace mirelka::scan
