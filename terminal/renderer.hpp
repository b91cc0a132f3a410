// Turns the console's cells into the escape sequences and UTF-8 text that bring an
// xterm-compatible terminal from what it shows to what the cells hold. Pure: it only
// appends bytes to a string; the terminal front end writes them.
//
// The 80x25 cells occupy the top left of the terminal, which may be larger; on a terminal
// of 24 rows the first row (the title bar) is not shown and rows 2 to 25 are the
// terminal's 1 to 24. Every position is an absolute CUP. Output uses only CUP ("\e[r;cH", "\e[H"),
// SGR (the colour mode's, sgr.hpp, and the reset "\e[0m"), ED ("\e[2J"), cursor visibility
// ("\e[?25h",
// "\e[?25l"), glyph text, and at the end one NEL ("\eE").
#pragma once

#include <cstdint>
#include <string>

#include "charset/locale_code_set.hpp"
#include "console/screen.hpp"
#include "terminal/colour_mode.hpp"

namespace mirelka::terminal {

class Renderer {
 public:
  // Glyphs as `code_set` writes them; `mode`: how the attributes are shown;
  // `plain_attribute`: the attribute that is the terminal's plain text without colour.
  Renderer(const charset::LocaleCodeSet& code_set, ColourMode mode, std::uint8_t plain_attribute);
  // `utf8`: glyphs in UTF-8; otherwise printable ASCII look-alikes.
  Renderer(bool utf8, ColourMode mode, std::uint8_t plain_attribute);

  // A mode found after the start (from the terminal's answers); repaints everything.
  void SetColourMode(ColourMode mode);
  ColourMode Mode() const { return mode_; }
  // How many of the screen's first rows the terminal cannot show (0, or 1 on a terminal
  // of 24 rows); a change repaints everything.
  void SetHiddenRows(int rows);

  // Appends what brings the terminal to `screen`: only the cells that changed since the
  // last call, then the cursor (shown at the console cursor, or hidden). Before the cells
  // first differ from a fresh Screen nothing is painted (only the cursor visibility is
  // set); the first paint clears the whole terminal. No cell content is ever sent as a
  // control byte, and column 80 of row 25 is written without making the terminal scroll.
  // Cursor visibility is sent only when it changes; at first it is unknown.
  void Render(const console::Screen& screen, bool cursor_visible, std::string& out);
  // The next Render repaints everything (after a resize or anything else that may have
  // disturbed the terminal's contents), even a screen that is still fresh.
  void Invalidate();
  // Something other than cells was written at the terminal's cursor (the small-window
  // message); until a paint clears it, the end puts a line end after it.
  void NoteTextWritten() { text_written_ = true; }

  // The bytes of the end, which hand the terminal back to the shell: attributes reset, so
  // that the shell writes in the terminal's default colours; below a painted screen the
  // cursor at column 1 of a fresh line under the 80x25 cells (a NEL from row 25 goes to
  // row 26, and on a terminal of only 25 rows scrolls the screen up by one row; the same
  // from the terminal's row 24 when the first row is hidden), after
  // other text of ours at the start of the next line, and otherwise left where it is; the
  // cursor shown or hidden as `cursor_visible`. The shell's prompt never lands inside the
  // program's text.
  std::string EndBytes(bool cursor_visible) const;
  // Appends EndBytes; afterwards the terminal's state counts as unknown.
  void Finish(bool cursor_visible, std::string& out);

 private:
  void PaintAll(const console::Screen& screen, std::string& out);
  // Writes the cells that differ from what is shown.
  void PaintChanges(const console::Screen& screen, std::string& out);
  // Writes the cells of `row` that differ from what is shown (all of them when `all`).
  void PaintRow(const console::Screen& screen, int row, bool all, std::string& out);
  // Whether rewriting the unchanged cells from the terminal cursor up to `column` costs
  // fewer bytes than a CUP there.
  bool BridgeIsCheaper(const console::Screen& screen, int row, int column) const;
  void PutCell(int row, int column, const console::Cell& cell, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void PlaceCursor(const console::Screen& screen, bool cursor_visible, std::string& out);
  void SetVisibility(bool visible, std::string& out);
  std::size_t GlyphLength(std::uint8_t code) const;
  // Whether the terminal cursor's column after writing this glyph cannot be trusted.
  bool MayBeWide(std::uint8_t code) const { return utf8_ && code >= 0x01 && code <= 0x1F; }
  // Whether the terminal shows `a` and `b` alike.
  bool SameLook(const console::Cell& a, const console::Cell& b) const;
  // Bytes of the SGR from the attribute `from` (-1: the default rendition) to `to`.
  std::size_t SgrCost(int from, std::uint8_t to) const;

  bool utf8_;
  charset::GlyphTable glyphs_;
  ColourMode mode_;
  std::uint8_t plain_attribute_;
  int hidden_rows_ = 0;
  bool painted_ = false;       // the program's cells are on display
  bool text_written_ = false;  // other text of ours on display, the cursor after it
  // Repaint everything, even a fresh screen: the terminal's contents are lost.
  bool invalidated_ = false;
  console::Cells shown_{};  // what the terminal shows, valid once painted_
  // The attribute the terminal's SGR state is set to; -1 the default rendition: no cell is
  // written after -1 without PaintAll's reset.
  int sgr_attr_ = -1;
  // The terminal cursor's position, 0 when unknown (also after column 80, where the
  // terminal keeps a pending wrap).
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int cursor_shown_ = -1;  // the terminal cursor's visibility: 1, 0, or -1 unknown
};

}  // namespace mirelka::terminal
