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

 private:
  std::string folded_;
};

}  // namespace mirelka::lookup
