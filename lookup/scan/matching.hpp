// The matching rule: case folding of code page 437 (a-z and seven accented letters), and
// the matcher that tells whether a line holds the search text and finds candidate lines fast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/scan/candidate_search.hpp"
#include "lookup/scan/two_way_search.hpp"

namespace mirelka::scan {

// A folded copy of `text`, same length: a-z and ä ö ü é ñ å ç to their capitals, every
// other byte unchanged.
std::string FoldCase(std::string_view text);

// The line match for one search text, folded once, with a fast search for candidates and
// a worst case linear in the bytes searched. One matcher may be used by several threads at
// once: it holds no state that a search changes.
class Matcher {
 public:
  explicit Matcher(std::string_view search_text, InstructionSet set = BestInstructionSet());
  // Whether the folded line holds the folded search text: an empty line never, any other
  // line always for an empty search text.
  bool Matches(std::string_view line) const;
  const std::string& folded() const { return folded_; }

  // The first place in [first, end) where the whole folded search text occurs (each
  // byte compared folded), or nullptr. The search text must not be empty. Nothing outside
  // [first, end) is read.
  const char* Find(const char* first, const char* end) const;
  // Find over the bytes of [first, end) that come before the first end-of-file mark
  // (0x1A) among them, found in the same pass as the candidates. When it returns nullptr,
  // `end` has been moved back to that mark if there is one, and [first, end) holds none;
  // a match returned lies before any mark, but the bytes after it are not yet looked at.
  // Only for a search text that CanMatchFileLine (so no match holds the mark).
  const char* FindBeforeMark(const char* first, const char*& end) const;
  // False when no gazetteer line can hold the search text (lines::CanStandInLine): it holds
  // a CR or 0x1A, or is longer than a line may be, so no line read from the file can match.
  bool CanMatchFileLine() const { return can_match_file_line_; }

 private:
  std::string folded_;
  bool can_match_file_line_ = true;
  // Two probe offsets into the search text, at its rarest bytes (the same offset when the
  // text has one byte); with one or two bytes every candidate is a match.
  Probes probes_;
  bool candidates_are_matches_ = false;
  CandidateSearch next_candidate_ = nullptr;
  CandidateOrStopSearch next_candidate_or_mark_ = nullptr;
  // At each place of the folded text, the other byte that folds to the byte there (or the
  // same byte again): a text byte matches when it is either.
  std::string other_forms_;
  MatchRun run_ = nullptr;
  std::optional<TwoWaySearch> two_way_;
};

}  // namespace mirelka::scan
