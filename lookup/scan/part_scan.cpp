// Scanning one part of the gazetteer for its lines, matches, over-long line and data end.
#include "lookup/scan/part_scan.hpp"

#include <algorithm>

#include "lookup/scan/line_rules.hpp"

namespace mirelka::scan {

namespace {

using Kind = PartStop::Kind;
using lines::kNone;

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
  // Lists the line [start, end), which is not over-long.
  void Match(std::size_t start, std::size_t end) {
    findings_.matches.push_back(
        LineSpan{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
  }
  // The stop at the data end, for a line that needs a byte behind it.
  void StopAtDataEnd(std::size_t line) {
    if (data_end_ == DataEnd::kError) {
      Stop(Kind::kError, line);
    } else {
      Stop(Kind::kEnd, end_);
    }
  }
  // The start of the line holding the byte at `at`, for a line start `from` at or before it.
  std::size_t LineStartOf(std::size_t from, std::size_t at) const {
    return lines::StartOf(data_, from, at, end_);
  }
  // The next line's start after the CR at `cr`; the byte after it must be read.
  std::size_t AfterLineEnd(std::size_t cr) const { return lines::After(data_, cr, end_); }
  // Whether the byte after the CR at `cr`, which tells where its line end ends, is not read
  // and cannot be.
  bool LineEndUnknown(std::size_t cr) const {
    return data_end_ == DataEnd::kError && !lines::EndSettled(cr, end_, false);
  }
  // Checks that the lines from the line start `from` up to the line start `to` are not
  // over-long, hopping from the last CR of one window of lines::kMaxLength + 1 bytes to the
  // next; stops with kTooLong and returns false at the first that is.
  bool CheckLines(std::size_t from, std::size_t to) {
    const std::size_t too_long = lines::FirstTooLong(data_, from, to);
    if (too_long == kNone) return true;
    Stop(Kind::kTooLong, too_long);
    return false;
  }
  // The next place in [from, to) where a matching line may hold the search text, or kNone.
  std::size_t FindHit(std::size_t from, std::size_t to) const;
  // Ends the scan after the line [line, cr) (its CR at `cr`, or at the data end when cr is
  // kNone), which is this part's last; `matches` whether it is listed.
  void FinishWith(std::size_t line, std::size_t cr, bool matches);

  // Where the text search ends: at the part's last line end, or at the data end.
  std::size_t TextEnd() const { return limit_ == kNone ? end_ : limit_; }
  // Where a mark still counts: the bytes behind the part's last line end are no business
  // of this part.
  std::size_t MarkEnd() const { return limit_ == kNone ? end_ : std::min(end_, limit_ + 2); }
  // Ends the data at the first mark, at `mark`.
  void CutAtMark(std::size_t mark) {
    end_ = mark;
    data_end_ = DataEnd::kEnd;
    if (limit_ != kNone && limit_ >= end_) limit_ = kNone;
    findings_.data_end = end_;
    mark_settled_ = true;
  }
  // Makes sure that no byte before `to` is a mark, looking on a stretch ahead at once
  // (the lines right behind a match are checked in one call, not one call per line).
  // True when it found the first mark: the data then end there, and the step that needed
  // the bytes has to be taken again.
  bool FindMarkBefore(std::size_t to) { return !mark_settled_ && clean_ < to && LookForMark(to); }
  bool LookForMark(std::size_t to);
  // The search for the next hit, which also settles the mark up to where it searched.
  std::size_t NextHit(std::size_t from);

  static constexpr std::size_t kMarkLookAhead = 16 * 1024;

  const char* data_;
  std::size_t end_;  // the data end: the bytes read, or the first mark
  std::size_t range_;
  DataEnd data_end_;
  const Matcher& matcher_;
  PartFindings& findings_;
  std::size_t limit_ = kNone;  // the CR that ends the part's last line, if read
  // The mark is searched for where the scan goes, mostly in the same pass as the search
  // text: no byte before clean_ is a mark, and once the first one is found (or there is
  // none before MarkEnd) the data end is settled.
  std::size_t clean_ = 0;
  bool mark_settled_ = false;
};

std::size_t PartScanner::FindHit(std::size_t from, std::size_t to) const {
  if (from >= to) return kNone;
  // Every line but the empty one matches the empty text.
  if (matcher_.folded().empty()) return lines::FirstInLine(data_, from, to);
  if (!matcher_.CanMatchFileLine()) return kNone;
  const char* hit = matcher_.Find(data_ + from, data_ + to);
  return hit == nullptr ? kNone : static_cast<std::size_t>(hit - data_);
}

void PartScanner::FinishWith(std::size_t line, std::size_t cr, bool matches) {
  if (cr == kNone) {
    // The line runs to the data end without a line end.
    if (lines::TooLong(end_ - line)) return Stop(Kind::kTooLong, line);
    if (data_end_ == DataEnd::kError) return Stop(Kind::kError, line);
    if (matches) Match(line, end_);
    return Stop(Kind::kEnd, end_);
  }
  if (lines::TooLong(cr - line)) return Stop(Kind::kTooLong, line);
  // Whether an LF follows is known only once the byte after the CR is read.
  if (LineEndUnknown(cr)) return Stop(Kind::kError, line);
  if (matches) Match(line, cr);
  const std::size_t next = AfterLineEnd(cr);
  if (next >= end_ && data_end_ != DataEnd::kMore) return StopAtDataEnd(next);
  Stop(Kind::kContinue, next);
}

bool PartScanner::LookForMark(std::size_t to) {
  const std::size_t mark_end = MarkEnd();
  to = std::min(to, mark_end);
  if (clean_ >= to) return false;
  const std::size_t until = std::min(mark_end, std::max(to, clean_ + kMarkLookAhead));
  if (const std::size_t mark = lines::FindEndOfData(data_, clean_, until); mark != kNone) {
    CutAtMark(mark);
    return true;
  }
  clean_ = until;
  if (clean_ == mark_end) mark_settled_ = true;
  return false;
}

std::size_t PartScanner::NextHit(std::size_t from) {
  // Bytes before `from` that no search went over are looked at first (none, as the scan
  // goes: it never starts a search behind clean_).
  FindMarkBefore(from);
  const std::size_t to = TextEnd();
  if (mark_settled_) return FindHit(from, to);
  if (from >= to) return kNone;
  const std::size_t size = matcher_.folded().size();
  if (clean_ >= from + size) {
    // Where many lines match, the next match is mostly among the bytes known to hold no
    // mark, which need no look for one.
    const std::size_t hit = FindHit(from, std::min(clean_, to));
    if (hit != kNone || clean_ >= to) return hit;
    from = clean_ - size + 1;  // a match that runs past clean_ starts here at the earliest
  }
  // The search finds the first mark in its own pass: none lies before `from`, so the
  // first one it meets is the first of the part.
  const char* end = data_ + to;
  const char* const hit = matcher_.FindBeforeMark(data_ + from, end);
  if (hit != nullptr) {
    const auto at = static_cast<std::size_t>(hit - data_);
    clean_ = std::max(clean_, at + size);
    return at;
  }
  if (const auto searched = static_cast<std::size_t>(end - data_); searched < to) {
    CutAtMark(searched);
  } else {
    clean_ = std::max(clean_, to);
  }
  return kNone;
}

void PartScanner::Run(bool first_part) {
  findings_.matches.clear();
  if (end_ > range_) limit_ = lines::FindEnd(data_, range_, end_);
  findings_.data_end = end_;
  // Nothing from the first mark on is data. Where the search text is looked for, the mark
  // is found in the same pass; for the texts that are not looked for, in a pass of its own.
  if (matcher_.folded().empty() || !matcher_.CanMatchFileLine()) FindMarkBefore(MarkEnd());

  std::size_t line = 0;
  if (!first_part) {
    std::size_t cr = kNone;
    do {
      cr = lines::FindEnd(data_, 0, std::min(range_, end_));
    } while (FindMarkBefore(cr == kNone ? std::min(range_, end_) : cr + 2));
    if (cr == kNone) {
      // No CR of its own: the line from the part before runs through this one.
      if (end_ <= range_) return StopAtDataEnd(end_);
      return Stop(Kind::kContinue, range_);
    }
    if (LineEndUnknown(cr)) return Stop(Kind::kError, cr + 1);
    line = AfterLineEnd(cr);
  }
  // The matches lie in the lines up to the part's last line end.
  for (;;) {
    if (line >= end_) return StopAtDataEnd(line);
    std::size_t hit = NextHit(line);
    // A hit on the LF of a CR+LF is no place in a line.
    while (hit != kNone && lines::InLineEnd(data_, line, hit)) hit = NextHit(hit + 1);
    if (hit == kNone) {
      // The bytes behind the search, up to the part's last line end and the byte after it.
      if (FindMarkBefore(MarkEnd())) continue;
      // A CR as the last byte read ends the last line, though the line end is not settled.
      std::size_t cr = limit_;
      if (cr == kNone && end_ > line && lines::IsLineEnd(data_[end_ - 1])) cr = end_ - 1;
      const std::size_t last = LineStartOf(line, cr == kNone ? end_ : cr);
      if (!CheckLines(line, last)) return;
      return FinishWith(last, cr, false);
    }
    const std::size_t start = LineStartOf(line, hit);
    if (!CheckLines(line, start)) return;
    const std::size_t size = matcher_.folded().size();
    const std::size_t text_end = TextEnd();
    std::size_t cr = lines::FindEnd(data_, hit + size, text_end);
    if (cr == kNone) cr = limit_;
    // The matching line's bytes and the one after its CR: a mark among them ends the data
    // inside the line, and the line is taken again up to there.
    if (FindMarkBefore(cr == kNone ? end_ : cr + 2)) continue;
    if (cr == limit_ || !lines::EndSettled(cr, end_, false)) return FinishWith(start, cr, true);
    if (lines::TooLong(cr - start)) return Stop(Kind::kTooLong, start);
    // Not the last line read, so the byte after its CR is read and is data.
    Match(start, cr);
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
    const std::size_t cr = lines::FindEnd(data, range, valid);
    if (cr != kNone && lines::EndSettled(cr, valid, false)) return true;
  }
  return lines::FindEndOfData(data, 0, valid) != kNone;
}

}  // namespace mirelka::scan
