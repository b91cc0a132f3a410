// The renderer: cells to escape sequences and text, sending only what changed.
#include "terminal/renderer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "charset/locale_code_set.hpp"
#include "console/cp437.hpp"
#include "terminal/sgr.hpp"

namespace mirelka::terminal {

namespace {

// What every full repaint opens with: default rendition, clear, home.
constexpr std::string_view kRepaintOpening = "\x1b[0m\x1b[2J\x1b[H";

// NEL (ESC E): column 1 of the next row, scrolling at the bottom of the terminal.
constexpr std::string_view kNextLine = "\033E";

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

const console::Cells& FreshCells() {
  static const console::Cells fresh = console::Screen().AllCells();
  return fresh;
}

std::size_t RowStart(int row) { return static_cast<std::size_t>((row - 1) * console::kColumns); }

}  // namespace

Renderer::Renderer(const charset::LocaleCodeSet& code_set, ColourMode mode,
                   std::uint8_t plain_attribute)
    : utf8_(code_set.Utf8()),
      glyphs_(code_set.Glyphs()),
      mode_(mode),
      plain_attribute_(plain_attribute) {}

Renderer::Renderer(bool utf8, ColourMode mode, std::uint8_t plain_attribute)
    : Renderer(charset::LocaleCodeSet(utf8 ? "UTF-8" : ""), mode, plain_attribute) {}

void Renderer::SetColourMode(ColourMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Invalidate();
}

void Renderer::SetHiddenRows(int rows) {
  if (rows == hidden_rows_) return;
  hidden_rows_ = rows;
  Invalidate();
}

bool Renderer::SameLook(const console::Cell& a, const console::Cell& b) const {
  return a.ch == b.ch &&
         Look(mode_, plain_attribute_, a.attr) == Look(mode_, plain_attribute_, b.attr);
}

std::size_t Renderer::SgrCost(int from, std::uint8_t to) const {
  return SgrChange(mode_, plain_attribute_, from, to).size;
}

void Renderer::Invalidate() {
  invalidated_ = true;
  sgr_attr_ = -1;
  cursor_row_ = 0;
  cursor_column_ = 0;
  cursor_shown_ = -1;
}

void Renderer::Render(const console::Screen& screen, bool cursor_visible, std::string& out) {
  // The terminal keeps what it showed before the program until the program shows
  // something of its own (or until that is lost anyway).
  if (!painted_ && !invalidated_ && screen.AllCells() == FreshCells()) {
    SetVisibility(cursor_visible, out);
    return;
  }
  if (!painted_ || invalidated_) {
    PaintAll(screen, out);
  } else if (mode_ == ColourMode::kNone) {
    // Without colour a clear leaves every plain blank as it should be, so a repaint may
    // cost less than blanking what went: the shorter of the two is sent.
    // A repaint is never shorter than its opening, so a smaller update is sent as it is.
    Renderer before(*this);
    std::string update;
    PaintChanges(screen, update);
    std::string repaint;
    if (update.size() > kRepaintOpening.size()) before.PaintAll(screen, repaint);
    if (!repaint.empty() && repaint.size() < update.size()) {
      *this = before;
      out += repaint;
    } else {
      out += update;
    }
  } else {
    PaintChanges(screen, out);
  }
  PlaceCursor(screen, cursor_visible, out);
  // A cursor on a row that is not shown is hidden.
  SetVisibility(cursor_visible && screen.Row() > hidden_rows_, out);
}

std::string Renderer::EndBytes(bool cursor_visible) const {
  std::string end = "\x1b[0m";
  if (painted_) {
    // Wherever the console cursor stands (inside the prompt window, on the row below the
    // page-full prompt, after a failure report), the shell's next line comes below
    // everything the screen shows.
    end += "\x1b[";
    AppendNumber(end, console::kRows - hidden_rows_);
    end += ";1H";
    end += kNextLine;
  } else if (text_written_) {
    end += kNextLine;
  }
  // The end always states the visibility: whatever happened, the terminal is left as asked.
  end += cursor_visible ? "\x1b[?25h" : "\x1b[?25l";
  return end;
}

void Renderer::Finish(bool cursor_visible, std::string& out) {
  out += EndBytes(cursor_visible);
  sgr_attr_ = -1;
  cursor_row_ = 0;
  cursor_column_ = 0;
  cursor_shown_ = cursor_visible ? 1 : 0;
}

void Renderer::PaintChanges(const console::Screen& screen, std::string& out) {
  const console::Cells& want = screen.AllCells();
  for (int row = 1 + hidden_rows_; row <= console::kRows; ++row) {
    const auto first = want.begin() + static_cast<std::ptrdiff_t>(RowStart(row));
    if (!std::equal(
            first, first + console::kColumns,
            shown_.begin() + static_cast<std::ptrdiff_t>(RowStart(row)),
            [this](const console::Cell& a, const console::Cell& b) { return SameLook(a, b); })) {
      PaintRow(screen, row, false, out);
    }
  }
}

void Renderer::PaintAll(const console::Screen& screen, std::string& out) {
  // The reset first, so that the terminal clears to its own default colours.
  out += kRepaintOpening;
  sgr_attr_ = -1;
  cursor_row_ = 1 + hidden_rows_;
  cursor_column_ = 1;
  // Without colour the cleared terminal already shows every plain blank.
  const bool all = mode_ != ColourMode::kNone;
  if (!all) shown_.fill(console::Cell{' ', plain_attribute_});
  for (int row = 1 + hidden_rows_; row <= console::kRows; ++row) PaintRow(screen, row, all, out);
  painted_ = true;
  invalidated_ = false;
  text_written_ = false;  // cleared with the rest
}

void Renderer::PaintRow(const console::Screen& screen, int row, bool all, std::string& out) {
  const std::size_t start = RowStart(row);
  // After a glyph that a terminal may draw double width, the cell to its right may have
  // been overdrawn, so it is written again even if unchanged.
  bool rewrite_next = false;
  for (int column = 1; column <= console::kColumns; ++column) {
    const console::Cell& cell = screen.At(row, column);
    const bool changed = all || rewrite_next ||
                         !SameLook(cell, shown_[start + static_cast<std::size_t>(column - 1)]);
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

bool Renderer::BridgeIsCheaper(const console::Screen& screen, int row, int column) const {
  if (column - cursor_column_ > kLongestBridge) return false;
  const console::Cell& target = screen.At(row, column);
  std::size_t bridge = 0;
  int attr = sgr_attr_;
  for (int c = cursor_column_; c < column; ++c) {
    const console::Cell& gap = screen.At(row, c);
    if (MayBeWide(gap.ch)) return false;  // would need a CUP after it anyway
    const std::size_t sgr = SgrCost(attr, gap.attr);
    bridge += sgr + GlyphLength(gap.ch);
    if (sgr != 0) attr = gap.attr;
  }
  bridge += SgrCost(attr, target.attr);
  const std::size_t jump = CupLength(row, column) + SgrCost(sgr_attr_, target.attr);
  return bridge <= jump;
}

void Renderer::PutCell(int row, int column, const console::Cell& cell, std::string& out) {
  MoveTo(row, column, out);
  const SgrBytes sgr = SgrChange(mode_, plain_attribute_, sgr_attr_, cell.attr);
  if (sgr.size != 0) {
    out += sgr.View();
    sgr_attr_ = cell.attr;
  }
  const charset::Glyph& glyph = glyphs_[cell.ch];
  out.append(glyph.bytes.data(), glyph.length);
  shown_[RowStart(row) + static_cast<std::size_t>(column - 1)] = cell;
  // In column 80 the terminal holds a pending wrap: the next character would go to the
  // next row (or scroll at the bottom), so the position counts as unknown and the next
  // write repositions. The same after a glyph whose width is uncertain.
  if (column == console::kColumns || MayBeWide(cell.ch)) {
    cursor_row_ = 0;
    cursor_column_ = 0;
  } else {
    cursor_column_ = column + 1;
  }
}

void Renderer::MoveTo(int row, int column, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  out += "\x1b[";
  AppendNumber(out, row - hidden_rows_);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

// In the pending line end the console cursor stands on row 24 with column 80.
void Renderer::PlaceCursor(const console::Screen& screen, bool cursor_visible, std::string& out) {
  if (cursor_visible && screen.Row() > hidden_rows_) MoveTo(screen.Row(), screen.Column(), out);
}

void Renderer::SetVisibility(bool visible, std::string& out) {
  const int wanted = visible ? 1 : 0;
  if (cursor_shown_ == wanted) return;
  out += visible ? "\x1b[?25h" : "\x1b[?25l";
  cursor_shown_ = wanted;
}

std::size_t Renderer::GlyphLength(std::uint8_t code) const { return glyphs_[code].length; }

}  // namespace mirelka::terminal
