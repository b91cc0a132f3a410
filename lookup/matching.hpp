// The matching rule: case folding of code page 437 (a-z and seven accented letters),
// the substring search, and a matcher that finds candidate lines fast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirelka::lookup {

// Folds one byte: a-z and ä ö ü é ñ å ç to their capitals; every other byte unchanged.
std::uint8_t FoldByte(std::uint8_t byte);
// A folded copy of `text`, same length.
std::string FoldCase(std::string_view text);
// 1-based position of the first occurrence of `pattern` in `text` at `start` or later,
// or 0. A start below 1 is failure 5.
int FindText(std::string_view text, std::string_view pattern, int start);
// Whether the folded line holds the folded search text.
bool LineMatches(std::string_view line, std::string_view search_text);

// LineMatches for one search text, folded once, with a fast search for candidates.
class Matcher {
 public:
  explicit Matcher(std::string_view search_text);
  // Same result as LineMatches(line, search_text).
  bool Matches(std::string_view line) const;
  const std::string& folded() const { return folded_; }

  // The first place in [first, end) where the whole folded search text occurs (each
  // byte compared folded), or nullptr. The search text must not be empty.
  const char* Find(const char* first, const char* end) const;
  // False when the search text holds a CR or 0x1A: no gazetteer line can hold either,
  // so no line read from the file can match.
  bool CanMatchFileLine() const { return can_match_file_line_; }

 private:
  // Start of the first place in [first, last) whose bytes at the two probe offsets are
  // one of the forms of the folded search text's bytes there; bytes up to last - 1 +
  // size() - 1 are readable. Nullptr when there is none.
  const char* NextCandidate(const char* first, const char* last) const;

  std::string folded_;
  bool can_match_file_line_ = true;
  // Two probe offsets into the search text, at its rarest bytes (the same offset when
  // the text has one byte), each with the two raw bytes that fold to the byte there (the
  // same byte twice when only one does).
  std::size_t probe1_ = 0;
  std::size_t probe2_ = 0;
  std::array<std::uint8_t, 2> forms1_{};
  std::array<std::uint8_t, 2> forms2_{};
};

}  // namespace mirelka::lookup
