// Turns the console's cells into the escape sequences and UTF-8 text that bring an
// xterm-compatible terminal from what it shows to what the cells hold. Pure: it only
// appends bytes to a string; the terminal front end writes them.
//
// The 80x25 cells occupy the top left of the terminal, which may be larger; every
// position is an absolute CUP. Output uses only CUP ("\e[r;cH", "\e[H"), full SGR
// ("\e[0;fg;bgm", "\e[0m"), ED ("\e[2J"), cursor visibility ("\e[?25h", "\e[?25l") and
// glyph text.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.hpp"

namespace mirelka::console {

class Renderer {
 public:
  // `utf8`: glyphs in UTF-8; otherwise printable ASCII look-alikes.
  explicit Renderer(bool utf8);

  // Appends what brings the terminal to `screen`: only the cells that changed since the
  // last call, then the cursor (shown at the console cursor, or hidden). Before the cells
  // first differ from a fresh Screen nothing is painted (only the cursor visibility is
  // set); the first paint clears the whole terminal. No cell content is ever sent as a
  // control byte, and column 80 of row 25 is written without making the terminal scroll.
  // Cursor visibility is sent only when it changes; at first it is unknown.
  void Render(const Screen& screen, bool cursor_visible, std::string& out);
  // The next Render repaints everything (after a resize or anything else that may have
  // disturbed the terminal's contents), even a screen that is still fresh.
  void Invalidate();
  // Whether anything has been painted yet.
  bool Painted() const { return painted_; }
  // Appends the bytes of the end: attributes reset and the terminal's cursor put at the
  // console cursor (where a painted screen is), shown or hidden as `cursor_visible`.
  void Finish(const Screen& screen, bool cursor_visible, std::string& out);

 private:
  void PaintAll(const Screen& screen, std::string& out);
  // Writes the cells of `row` that differ from what is shown (all of them when `all`).
  void PaintRow(const Screen& screen, int row, bool all, std::string& out);
  // Whether rewriting the unchanged cells from the terminal cursor up to `column` costs
  // fewer bytes than a CUP there.
  bool BridgeIsCheaper(const Screen& screen, int row, int column) const;
  void PutCell(int row, int column, const Cell& cell, std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void PlaceCursor(const Screen& screen, bool cursor_visible, std::string& out);
  void SetVisibility(bool visible, std::string& out);
  std::size_t GlyphLength(std::uint8_t code) const;
  // Whether the terminal cursor's column after writing this glyph cannot be trusted.
  bool MayBeWide(std::uint8_t code) const { return utf8_ && code >= 0x01 && code <= 0x1F; }

  bool utf8_;
  bool painted_ = false;
  bool invalidated_ =
      false;            // repaint everything, even a fresh screen: the terminal's contents are lost
  Cells shown_{};       // what the terminal shows, valid once painted_
  int sgr_attr_ = -1;   // attribute the terminal's SGR state is set to; -1 unknown
  int cursor_row_ = 0;  // terminal cursor position, 0 when unknown (also after column
  int cursor_column_ = 0;  // 80, where the terminal keeps a pending wrap)
  int cursor_shown_ = -1;  // terminal cursor visibility: 1, 0, or -1 unknown
};

}  // namespace mirelka::console
