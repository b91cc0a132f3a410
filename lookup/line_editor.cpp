// The prompt's line editor and its field rule.
#include "lookup/line_editor.hpp"

#include <algorithm>
#include <cstdint>

#include "console/control_codes.hpp"
#include "console/key.hpp"

namespace mirelka::lookup {

namespace {

constexpr std::uint8_t kEnter = console::control::kCarriageReturn;
using console::control::kBackspace;
using console::control::kBlank;
using console::control::kLineFeed;
using console::control::kTab;
constexpr std::uint8_t kEscape = console::control::kEsc;
constexpr char kQuote = '"';
constexpr char kComma = ',';
// A character that cannot be typed here (no letter of the code page stands for it): a
// short low tone, and nothing is taken.
constexpr int kRefusedToneHz = 400;
constexpr double kRefusedToneTicks = 1;

bool ErasesOne(const console::Key& key) {
  return key.code == kBackspace || (key.code == 0 && key.scan == console::scan_code::kLeft);
}

// The cell one step back from the cursor: from column 1 to column 80 of the row above,
// and nowhere from row 1, column 1. In the pending line end the cursor stands just past
// column 80 of row 24, so one step back is that cell.
void StepBack(console::Screen& screen) {
  if (screen.PendingLineEnd()) {
    screen.MoveCursor(console::kScrollRows, console::kColumns);
  } else if (screen.Column() > 1) {
    screen.MoveCursor(screen.Row(), screen.Column() - 1);
  } else if (screen.Row() > 1) {
    screen.MoveCursor(screen.Row() - 1, console::kColumns);
  }
}

// Steps back, blanks that cell in the current colours and leaves the cursor on it. Done on
// the cells directly: writing the blank as output could scroll at the bottom right.
void EraseOne(console::Screen& screen) {
  StepBack(screen);
  screen.At(screen.Row(), screen.Column()) = console::Cell{kBlank, screen.Attribute()};
}

}  // namespace

std::string EditLine(console::Console& console) {
  const bool was_visible = console.CursorVisible();
  console.SetCursorVisible(true);
  console::Screen& screen = console.screen();
  std::string line;
  for (;;) {
    const console::Key key = console.WaitKey();
    if (key.code == kEnter) break;
    if (key == console::kUnshownCharacter) {
      console.PlayTone(kRefusedToneHz, kRefusedToneTicks);
    } else if (ErasesOne(key)) {
      if (!line.empty()) {
        line.pop_back();
        EraseOne(screen);
      }
    } else if (key.code == kEscape) {
      // Last first, one cell each, as that many Backspaces would.
      for (; !line.empty(); line.pop_back()) EraseOne(screen);
    } else if (line.size() < kMaxTypedLength) {
      // Keys without a character store and show code 0; control codes act.
      line.push_back(static_cast<char>(key.code));
      console.WriteChar(key.code);
    }
  }
  console.SetCursorVisible(was_visible);
  // Column 1 of the row below, without output. From the pending line end that is row 25;
  // row 25 has no row below and keeps the cursor on it.
  const int row = screen.PendingLineEnd() ? console::kRows : screen.Row() + 1;
  screen.MoveCursor(std::min(row, console::kRows), 1);
  return line;
}

std::string TakeField(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() &&
         (line[start] == static_cast<char>(kBlank) || line[start] == static_cast<char>(kTab) ||
          line[start] == static_cast<char>(kLineFeed))) {
    ++start;
  }
  const std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == kQuote) {
    // An unclosed quote runs to the end of the line.
    const std::string_view quoted = rest.substr(1);
    return std::string{quoted.substr(0, quoted.find(kQuote))};
  }
  // Trailing blanks stay part of the field.
  return std::string{rest.substr(0, rest.find(kComma))};
}

}  // namespace mirelka::lookup
