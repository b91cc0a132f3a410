// Picks the terminal's answers to the start-up queries out of the bytes it sends: the
// cursor visibility report (CSI ? 25 ; Ps $ y) and the cursor position report
// (CSI row ; column R). Every other byte passes through in order: keys typed meanwhile.
// The position report comes last, so once it is seen everything passes untouched; until
// then a late answer is still taken out rather than read as a key (CSI 1;5R is Ctrl+F3).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirelka::terminal {

class StartupReplies {
 public:
  // Appends to `passed` the bytes that are no answer.
  void Feed(std::string_view bytes, std::string& passed);
  // The wait for the rest of a held sequence is over: it passes as typed.
  void Release(std::string& passed);
  // Whether bytes are held that may still become an answer.
  bool Holding() const { return !held_.empty(); }

  bool PositionSeen() const { return row_ > 0; }
  int Row() const { return row_; }        // 1-based, as reported; 0 until seen
  int Column() const { return column_; }  // 1-based, as reported; 0 until seen
  // The cursor visibility the terminal reported, if it did.
  std::optional<bool> CursorVisible() const { return visible_; }

 private:
  void Byte(char byte, std::string& passed);
  void TakeAnswer();

  std::string held_;
  int row_ = 0;
  int column_ = 0;
  std::optional<bool> visible_;
};

}  // namespace mirelka::terminal
