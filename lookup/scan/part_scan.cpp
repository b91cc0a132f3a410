// Scanning one part of the gazetteer for its lines, matches, over-long line and data end.
#include "lookup/scan/part_scan.hpp"

#include <cstring>

#include "lookup/scan/last_byte.hpp"

namespace mirelka::scan {

namespace {

using format::kCarriageReturn;
using format::kEndOfFileMark;
using format::kLineFeed;

using Kind = PartStop::Kind;

class PartScanner {
 public:
  PartScanner(const char* data, std::size_t valid, std::size_t range, DataEnd data_end,
              const Matcher& matcher, PartFindings& findings)
      : data_(data),
        end_(valid),
        range_(range),
        data_end_(data_end),
        matcher_(matcher),
        findings_(findings) {}

  void Run(bool first_part);

 private:
  void Stop(Kind kind, std::size_t at) { findings_.stop = PartStop{kind, at}; }
  // The stop at the data end, for a line that needs a byte behind it.
  void StopAtDataEnd(std::size_t line) {
    if (data_end_ == DataEnd::kError) {
      Stop(Kind::kError, line);
    } else {
      Stop(Kind::kEnd, end_);
    }
  }
  std::size_t Find(const char* from, std::size_t length, char byte) const {
    const void* at = std::memchr(from, byte, length);
    return at == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(at) - data_);
  }
  // The start of the line holding the byte at `at`, for a line start `from` at or before it.
  std::size_t LineStartOf(std::size_t from, std::size_t at) const {
    const void* cr = FindLastByte(data_ + from, kCarriageReturn, at - from);
    if (cr == nullptr) return from;
    std::size_t start = static_cast<std::size_t>(static_cast<const char*>(cr) - data_) + 1;
    if (start < end_ && data_[start] == kLineFeed) ++start;
    return start;
  }
  // The next line's start after the CR at `cr`; the byte after it must be read.
  std::size_t AfterLineEnd(std::size_t cr) const {
    return cr + 1 < end_ && data_[cr + 1] == kLineFeed ? cr + 2 : cr + 1;
  }
  // Checks that the lines from the line start `from` up to the line start `to` are not
  // over-long, hopping from the last CR of one window of kMaxLineLength + 1 bytes to the
  // next; stops with kTooLong and returns false at the first that is.
  bool CheckLines(std::size_t from, std::size_t to) {
    std::size_t line = from;
    while (to - line > kMaxLineLength) {
      const void* cr = FindLastByte(data_ + line, kCarriageReturn, kMaxLineLength + 1);
      if (cr == nullptr) {
        Stop(Kind::kTooLong, line);
        return false;
      }
      line = AfterLineEnd(static_cast<std::size_t>(static_cast<const char*>(cr) - data_));
    }
    return true;
  }
  // The next place in [from, to) where a matching line may hold the search text, or kNone.
  std::size_t NextHit(std::size_t from, std::size_t to) const;
  // Ends the scan after the line [line, cr) (its CR at `cr`, or at the data end when cr is
  // kNone), which is this part's last; `matches` whether it is listed.
  void FinishWith(std::size_t line, std::size_t cr, bool matches);

  static constexpr std::size_t kNone = ~std::size_t{0};

  const char* data_;
  std::size_t end_;  // the data end: the bytes read, or the first mark
  std::size_t range_;
  DataEnd data_end_;
  const Matcher& matcher_;
  PartFindings& findings_;
  std::size_t limit_ = kNone;  // the CR that ends the part's last line, if read
};

std::size_t PartScanner::NextHit(std::size_t from, std::size_t to) const {
  if (from >= to) return kNone;
  if (matcher_.folded().empty()) {
    // Every line but the empty one matches: the first byte that is not a line end.
    for (std::size_t at = from; at < to; ++at) {
      if (data_[at] != kCarriageReturn) return at;
    }
    return kNone;
  }
  if (!matcher_.CanMatchFileLine()) return kNone;
  const char* hit = matcher_.Find(data_ + from, data_ + to);
  return hit == nullptr ? kNone : static_cast<std::size_t>(hit - data_);
}

void PartScanner::FinishWith(std::size_t line, std::size_t cr, bool matches) {
  if (cr == kNone) {
    // The line runs to the data end without a line end.
    if (end_ - line > kMaxLineLength) return Stop(Kind::kTooLong, line);
    if (data_end_ == DataEnd::kError) return Stop(Kind::kError, line);
    if (matches) findings_.matches.push_back(static_cast<std::uint32_t>(line));
    return Stop(Kind::kEnd, end_);
  }
  if (cr - line > kMaxLineLength) return Stop(Kind::kTooLong, line);
  // Whether an LF follows is known only once the byte after the CR is read.
  if (cr + 1 == end_ && data_end_ == DataEnd::kError) return Stop(Kind::kError, line);
  if (matches) findings_.matches.push_back(static_cast<std::uint32_t>(line));
  const std::size_t next = AfterLineEnd(cr);
  if (next >= end_ && data_end_ != DataEnd::kMore) return StopAtDataEnd(next);
  Stop(Kind::kContinue, next);
}

void PartScanner::Run(bool first_part) {
  findings_.matches.clear();
  if (end_ > range_) limit_ = Find(data_ + range_, end_ - range_, kCarriageReturn);
  // Nothing from the first mark on is data; the bytes behind the part's last line end are
  // no business of this part.
  const std::size_t mark_search = limit_ == kNone ? end_ : std::min(end_, limit_ + 2);
  if (const std::size_t mark = Find(data_, mark_search, kEndOfFileMark); mark != kNone) {
    end_ = mark;
    data_end_ = DataEnd::kEnd;
    if (limit_ != kNone && limit_ >= end_) limit_ = kNone;
  }
  findings_.data_end = end_;

  std::size_t line = 0;
  if (!first_part) {
    const std::size_t cr = Find(data_, std::min(range_, end_), kCarriageReturn);
    if (cr == kNone) {
      // No CR of its own: the line from the part before runs through this one.
      if (end_ <= range_) return StopAtDataEnd(end_);
      return Stop(Kind::kContinue, range_);
    }
    if (cr + 1 == end_ && data_end_ == DataEnd::kError) return Stop(Kind::kError, cr + 1);
    line = AfterLineEnd(cr);
  }
  // The matches lie in the lines up to the part's last line end.
  const std::size_t text_end = limit_ == kNone ? end_ : limit_;
  for (;;) {
    if (line >= end_) return StopAtDataEnd(line);
    std::size_t hit = NextHit(line, text_end);
    // A hit on the LF of a CR+LF is no place in a line.
    while (hit != kNone && hit > line && data_[hit] == kLineFeed &&
           data_[hit - 1] == kCarriageReturn) {
      hit = NextHit(hit + 1, text_end);
    }
    if (hit == kNone) {
      // A CR as the last byte read ends the last line, though the line end is not settled.
      std::size_t cr = limit_;
      if (cr == kNone && end_ > line && data_[end_ - 1] == kCarriageReturn) cr = end_ - 1;
      const std::size_t last = LineStartOf(line, cr == kNone ? end_ : cr);
      if (!CheckLines(line, last)) return;
      return FinishWith(last, cr, false);
    }
    const std::size_t start = LineStartOf(line, hit);
    if (!CheckLines(line, start)) return;
    const std::size_t size = matcher_.folded().size();
    std::size_t cr = Find(data_ + hit + size, text_end - hit - size, kCarriageReturn);
    if (cr == kNone) cr = limit_;
    if (cr == limit_ || cr + 1 == end_) return FinishWith(start, cr, true);
    if (cr - start > kMaxLineLength) return Stop(Kind::kTooLong, start);
    // Not the last line read, so the byte after its CR is read and is data.
    findings_.matches.push_back(static_cast<std::uint32_t>(start));
    line = AfterLineEnd(cr);
  }
}

}  // namespace

void ScanPart(const char* data, std::size_t valid, std::size_t range, bool first_part,
              DataEnd data_end, const Matcher& matcher, PartFindings& findings) {
  PartScanner(data, valid, range, data_end, matcher, findings).Run(first_part);
}

bool PartHasItsLastLineEnd(const char* data, std::size_t valid, std::size_t range) {
  if (valid > range) {
    const void* cr = std::memchr(data + range, kCarriageReturn, valid - range);
    if (cr != nullptr && static_cast<const char*>(cr) + 1 < data + valid) return true;
  }
  return std::memchr(data, kEndOfFileMark, valid) != nullptr;
}

}  // namespace mirelka::scan
