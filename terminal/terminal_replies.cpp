// Picking the replies to the start-up queries out of the terminal's bytes.
#include "terminal/terminal_replies.hpp"

#include "console/control_codes.hpp"

namespace mirelka::terminal {

namespace {

constexpr char kEsc = static_cast<char>(console::control::kEsc);
// '#' stands for one to four decimal digits.
constexpr std::string_view kPositionShape = "\x1b[#;#R";
constexpr std::string_view kVisibilityShape = "\x1b[?25;#$y";

enum class Match { kNo, kPartial, kFull };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Match MatchShape(std::string_view s, std::string_view shape) {
  std::size_t i = 0;
  std::size_t p = 0;
  while (i < s.size()) {
    if (p == shape.size()) return Match::kNo;
    if (shape[p] == '#') {
      std::size_t digits = 0;
      while (i < s.size() && IsDigit(s[i])) {
        ++i;
        if (++digits > 4) return Match::kNo;
      }
      if (digits == 0) return Match::kNo;
      ++p;
      continue;
    }
    if (s[i] != shape[p]) return Match::kNo;
    ++i;
    ++p;
  }
  return p == shape.size() ? Match::kFull : Match::kPartial;
}

// The numbers of a complete answer, in order.
int NumberAt(std::string_view s, std::size_t& i) {
  while (i < s.size() && !IsDigit(s[i])) ++i;
  int value = 0;
  while (i < s.size() && IsDigit(s[i])) value = value * 10 + (s[i++] - '0');
  return value;
}

}  // namespace

void StartupReplies::Feed(std::string_view bytes, std::string& passed) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (PositionSeen() && held_.empty()) {
      passed.append(bytes.substr(i));
      return;
    }
    Byte(bytes[i], passed);
  }
}

void StartupReplies::Release(std::string& passed) {
  passed += held_;
  held_.clear();
}

void StartupReplies::Byte(char byte, std::string& passed) {
  if (held_.empty()) {
    if (byte == kEsc) {
      held_.push_back(byte);
    } else {
      passed.push_back(byte);
    }
    return;
  }
  held_.push_back(byte);
  const Match position = MatchShape(held_, kPositionShape);
  const Match visibility = PositionSeen() ? Match::kNo : MatchShape(held_, kVisibilityShape);
  if (position == Match::kFull || visibility == Match::kFull) {
    TakeAnswer();
    held_.clear();
  } else if (position == Match::kNo && visibility == Match::kNo) {
    // Not an answer: a key's sequence. An Esc that broke it off may begin the next one.
    held_.pop_back();
    passed += held_;
    held_.clear();
    Byte(byte, passed);
  }
}

void StartupReplies::TakeAnswer() {
  std::size_t i = 2;
  if (held_[2] == '?') {
    NumberAt(held_, i);  // the mode, 25
    // 1 and 3 mean set (shown), 2 and 4 reset (hidden); 0 means the mode is unknown.
    const int state = NumberAt(held_, i);
    if (state == 1 || state == 3) visible_ = true;
    if (state == 2 || state == 4) visible_ = false;
    return;
  }
  const int row = NumberAt(held_, i);
  const int column = NumberAt(held_, i);
  if (row < 1 || column < 1) return;
  row_ = row;
  column_ = column;
}

}  // namespace mirelka::terminal
