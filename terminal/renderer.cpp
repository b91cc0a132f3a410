#include "terminal/renderer.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "console/cp437.hpp"

namespace mirelka::console {

namespace {

// PC colour numbers count blue, green, red from bit 0; ANSI counts red, green, blue.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// A gap of unchanged cells longer than the longest CUP ("\e[25;80H") is never cheaper
// to rewrite.
constexpr int kLongestBridge = 8;

void AppendNumber(std::string& out, int value) {
  std::array<char, 12> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

std::size_t NumberLength(int value) { return value >= 10 ? 2 : 1; }

std::size_t CupLength(int row, int column) {
  return 4 + NumberLength(row) + NumberLength(column);  // ESC [ row ; column H
}

// Foreground bits 0-3 take the normal (30-37) or bright (90-97) colours; background bits
// 4-6 with bit 7 as the bright background (100-107), never as blink.
void AppendSgr(std::string& out, std::uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  out += "\x1b[0;";
  AppendNumber(out, (fg < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(fg & 0x07)]);
  out += ';';
  AppendNumber(out, ((attr & 0x80) != 0 ? 100 : 40) + kAnsiColour[static_cast<std::size_t>(bg)]);
  out += 'm';
}

std::size_t SgrLength(std::uint8_t attr) { return (attr & 0x80) != 0 ? 11 : 10; }

const Cells& FreshCells() {
  static const Cells fresh = Screen().AllCells();
  return fresh;
}

std::size_t RowStart(int row) { return static_cast<std::size_t>((row - 1) * kColumns); }

}  // namespace

Renderer::Renderer(bool utf8) : utf8_(utf8) {}

void Renderer::Invalidate() {
  invalidated_ = true;
  sgr_attr_ = -1;
  cursor_row_ = 0;
  cursor_column_ = 0;
  cursor_shown_ = -1;
}

void Renderer::Render(const Screen& screen, bool cursor_visible, std::string& out) {
  // The terminal keeps what it showed before the program until the program shows
  // something of its own (or until that is lost anyway).
  if (!painted_ && !invalidated_ && screen.AllCells() == FreshCells()) {
    SetVisibility(cursor_visible, out);
    return;
  }
  if (!painted_ || invalidated_) {
    PaintAll(screen, out);
  } else {
    const Cells& want = screen.AllCells();
    for (int row = 1; row <= kRows; ++row) {
      const auto first = want.begin() + static_cast<std::ptrdiff_t>(RowStart(row));
      if (!std::equal(first, first + kColumns,
                      shown_.begin() + static_cast<std::ptrdiff_t>(RowStart(row)))) {
        PaintRow(screen, row, false, out);
      }
    }
  }
  PlaceCursor(screen, cursor_visible, out);
  SetVisibility(cursor_visible, out);
}

void Renderer::Finish(const Screen& screen, bool cursor_visible, std::string& out) {
  out += "\x1b[0m";
  sgr_attr_ = -1;
  if (painted_) MoveTo(screen.Row(), screen.Column(), out);
  // The end always states the visibility: whatever happened, the terminal is left as asked.
  cursor_shown_ = -1;
  SetVisibility(cursor_visible, out);
}

void Renderer::PaintAll(const Screen& screen, std::string& out) {
  // The reset first, so that the terminal clears to its own default colours.
  out += "\x1b[0m\x1b[2J\x1b[H";
  sgr_attr_ = -1;
  cursor_row_ = 1;
  cursor_column_ = 1;
  for (int row = 1; row <= kRows; ++row) PaintRow(screen, row, true, out);
  painted_ = true;
  invalidated_ = false;
}

void Renderer::PaintRow(const Screen& screen, int row, bool all, std::string& out) {
  const std::size_t start = RowStart(row);
  // After a glyph that a terminal may draw double width, the cell to its right may have
  // been overdrawn, so it is written again even if unchanged.
  bool rewrite_next = false;
  for (int column = 1; column <= kColumns; ++column) {
    const Cell& cell = screen.At(row, column);
    const bool changed =
        all || rewrite_next || !(cell == shown_[start + static_cast<std::size_t>(column - 1)]);
    rewrite_next = false;
    if (!changed) continue;
    if (cursor_row_ == row && cursor_column_ != 0 && cursor_column_ < column &&
        BridgeIsCheaper(screen, row, column)) {
      while (cursor_column_ < column)
        PutCell(row, cursor_column_, screen.At(row, cursor_column_), out);
    }
    PutCell(row, column, cell, out);
    rewrite_next = MayBeWide(cell.ch);
  }
}

bool Renderer::BridgeIsCheaper(const Screen& screen, int row, int column) const {
  if (column - cursor_column_ > kLongestBridge) return false;
  const Cell& target = screen.At(row, column);
  const auto sgr_cost = [](int from, std::uint8_t to) -> std::size_t {
    return from == to ? 0 : SgrLength(to);
  };
  std::size_t bridge = 0;
  int attr = sgr_attr_;
  for (int c = cursor_column_; c < column; ++c) {
    const Cell& gap = screen.At(row, c);
    if (MayBeWide(gap.ch)) return false;  // would need a CUP after it anyway
    bridge += sgr_cost(attr, gap.attr) + GlyphLength(gap.ch);
    attr = gap.attr;
  }
  bridge += sgr_cost(attr, target.attr);
  const std::size_t jump = CupLength(row, column) + sgr_cost(sgr_attr_, target.attr);
  return bridge <= jump;
}

void Renderer::PutCell(int row, int column, const Cell& cell, std::string& out) {
  MoveTo(row, column, out);
  if (sgr_attr_ != cell.attr) {
    AppendSgr(out, cell.attr);
    sgr_attr_ = cell.attr;
  }
  if (utf8_) {
    AppendUtf8(out, Cp437Glyph(cell.ch));
  } else {
    out += AsciiLookAlike(cell.ch);
  }
  shown_[RowStart(row) + static_cast<std::size_t>(column - 1)] = cell;
  // In column 80 the terminal holds a pending wrap: the next character would go to the
  // next row (or scroll at the bottom), so the position counts as unknown and the next
  // write repositions. The same after a glyph whose width is uncertain.
  if (column == kColumns || MayBeWide(cell.ch)) {
    cursor_row_ = 0;
    cursor_column_ = 0;
  } else {
    cursor_column_ = column + 1;
  }
}

void Renderer::MoveTo(int row, int column, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

// In the pending line end the console cursor stands on row 24 with column 80.
void Renderer::PlaceCursor(const Screen& screen, bool cursor_visible, std::string& out) {
  if (cursor_visible) MoveTo(screen.Row(), screen.Column(), out);
}

void Renderer::SetVisibility(bool visible, std::string& out) {
  const int wanted = visible ? 1 : 0;
  if (cursor_shown_ == wanted) return;
  out += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = wanted;
}

std::size_t Renderer::GlyphLength(std::uint8_t code) const {
  return utf8_ ? Utf8Length(Cp437Glyph(code)) : 1;
}

}  // namespace mirelka::console
