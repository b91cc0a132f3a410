// The console's cell model: writing, wrapping, scrolling and the control codes.
#include "console/screen.hpp"

#include <algorithm>

#include "console/control_codes.hpp"

namespace mirelka::console {

namespace {
using control::kBlank;
constexpr int kTabStop = 8;
}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::ClearScreen() {
  cells_.fill(Cell{kBlank, attr_});
  row_ = 1;
  column_ = 1;
  pending_ = false;
}

void Screen::MoveCursor(int row, int column) {
  row_ = row;
  column_ = column;
  pending_ = false;
}

void Screen::PlaceStartCursor(int row, int column) {
  MoveCursor(std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns));
  if (row_ == kRows) EndLine();
}

void Screen::Scroll() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kScrollRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kScrollRows - 1) * kColumns, cells_.begin() + kScrollRows * kColumns,
            Cell{kBlank, attr_});
}

// Column 1 of the next row; rows 24 and 25 scroll rows 1 to 24 and stay on (or go to) row 24.
void Screen::NewLine() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
  } else {
    Scroll();
    row_ = kScrollRows;
  }
}

// The pending line end stands on row 24, so the new line it owes scrolls.
void Screen::LeavePendingLineEnd() {
  if (!pending_) return;
  pending_ = false;
  NewLine();
}

void Screen::EndLine() {
  LeavePendingLineEnd();
  NewLine();
}

// Stores one byte at the cursor and moves past it. Passing column 80 starts a new line,
// except that the last byte of a text on rows 24 and 25 leaves the cursor in the pending
// line end, so that a text ending at the bottom right does not scroll until more output
// comes.
void Screen::StoreAndAdvance(std::uint8_t byte, bool last) {
  At(row_, column_) = Cell{byte, attr_};
  if (column_ < kColumns) {
    ++column_;
  } else if (last && row_ >= kScrollRows) {
    pending_ = true;
    row_ = kScrollRows;
  } else {
    NewLine();
  }
}

int Screen::PutByte(std::uint8_t byte, bool last) {
  LeavePendingLineEnd();
  switch (byte) {
    case control::kBell:
      return 1;
    case control::kTab:
      // Blanks up to and including the next column that is a multiple of 8; only the
      // last of them can reach column 80, and it passes the edge as the tab's own byte.
      for (bool final_blank = false; !final_blank;) {
        final_blank = column_ % kTabStop == 0;
        StoreAndAdvance(kBlank, final_blank && last);
      }
      return 0;
    case control::kLineFeed:
    case control::kCarriageReturn:
      NewLine();
      return 0;
    case control::kHome:
      MoveCursor(1, 1);
      return 0;
    case control::kFormFeed:
      ClearScreen();
      return 0;
    case control::kCursorRight:
      if (column_ < kColumns) {
        ++column_;
      } else if (row_ < kScrollRows) {
        ++row_;
        column_ = 1;
      }
      return 0;
    case control::kCursorLeft:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        --row_;
        column_ = kColumns;
      }
      return 0;
    case control::kCursorUp:
      if (row_ > 1) --row_;
      return 0;
    case control::kCursorDown:
      if (row_ < kScrollRows) ++row_;
      return 0;
    default:
      StoreAndAdvance(byte, last);
      return 0;
  }
}

int Screen::WriteText(std::string_view text) {
  const std::size_t n = text.size();
  // Fit rule: a text of up to 80 characters that would run past column 80 starts on a new
  // row. In the pending line end every text fits: its first byte scrolls to a fresh row.
  constexpr auto kWidth = static_cast<std::size_t>(kColumns);
  if (n >= 1 && n <= kWidth && !pending_ && static_cast<std::size_t>(column_) - 1 + n > kWidth) {
    EndLine();
  }
  int bells = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bells += PutByte(static_cast<std::uint8_t>(text[i]), i + 1 == n);
  }
  return bells;
}

}  // namespace mirelka::console
