// The console's cell model: 80x25 cells of (code-page-437 byte, attribute), the cursor
// with its pending line end, the current attribute, and the rules for writing, wrapping
// and scrolling. Pure: no I/O, no clock, no threads. The console (console.hpp) adds the
// break test, range checks and tones on top; the renderer shows the cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mirelka::console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollRows = 24;  // rows 1 to 24 scroll; row 25 never moves
inline constexpr int kCellCount = kRows * kColumns;

inline constexpr std::uint8_t kStartAttribute = 0x07;  // light grey on black

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kStartAttribute;
  bool operator==(const Cell&) const = default;
};

using Cells = std::array<Cell, kCellCount>;

// Attribute for foreground 0..31 and background 0..15; arguments must already be in range.
constexpr std::uint8_t ColoursToAttribute(int foreground, int background) {
  const int fg = foreground & 0x0F;
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background % 8) << 4) | fg);
}

class Screen {
 public:
  Screen();

  // Cells, 1-based row and column; both must be in range.
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  Cell& At(int row, int column) { return cells_[Index(row, column)]; }
  const Cells& AllCells() const { return cells_; }

  // Cursor. In the pending line end the cursor counts as row 24 with no column;
  // Column() is then 80 (where the last character went).
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool PendingLineEnd() const { return pending_; }

  std::uint8_t Attribute() const { return attr_; }
  void SetAttribute(std::uint8_t attr) { attr_ = attr; }

  // Every cell a blank in the current attribute; cursor to 1,1; ends a pending line end.
  void ClearScreen();
  // Cursor to (row, column), which must be in range; ends a pending line end.
  void MoveCursor(int row, int column);
  // Places the start-up cursor: clamped to the screen; on row 25 an EndLine follows.
  void PlaceStartCursor(int row, int column);
  // The text output rules without the break test: fit rule, then each byte as PutByte,
  // with the pending line end entered after a last byte in column 80 of rows 24/25.
  // Returns how many BEL (7) bytes the text held; the caller queues their tones.
  int WriteText(std::string_view text);
  // One byte through the character output, without the fit rule: control codes act,
  // anything else is stored. `last` tells whether it ends its text (column 80 of rows
  // 24/25 then enters the pending line end instead of scrolling). Returns 1 for BEL.
  int PutByte(std::uint8_t byte, bool last = true);
  // Ends the current output row, scrolling rows 1 to 24 at the bottom.
  void EndLine();
  // Scrolls rows 2..24 up into 1..23 and fills row 24 with blanks in the current attribute.
  void Scroll();

 private:
  static constexpr std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void StoreAndAdvance(std::uint8_t byte, bool last);
  void NewLine();
  // Ends a pending line end: the cursor goes to column 1 of a fresh row 24.
  void LeavePendingLineEnd();

  Cells cells_;
  int row_ = 1;           // 1..25
  int column_ = 1;        // 1..80
  bool pending_ = false;  // pending line end: row_ is 24, the next output scrolls first
  std::uint8_t attr_ = kStartAttribute;
};

}  // namespace mirelka::console
