// Turns the console's cells into the escape sequences and UTF-8 text that bring an
// xterm-compatible terminal from what it shows to what the cells hold. Pure: it only
// appends bytes to a string; the terminal front end writes them.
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
  // first differ from a fresh Screen nothing is painted; the first paint clears the whole
  // terminal. No cell content is ever sent as a control byte, and column 80 of row 25 is
  // written without making the terminal scroll.
  void Render(const Screen& screen, bool cursor_visible, std::string& out);
  // The next Render repaints everything (after a resize or anything else that may have
  // disturbed the terminal's contents).
  void Invalidate();
  // Whether anything has been painted yet.
  bool Painted() const { return painted_; }
  // Appends the bytes of the end: attributes reset and the terminal's cursor put at the
  // console cursor (where a painted screen is), shown or hidden as `cursor_visible`.
  void Finish(const Screen& screen, bool cursor_visible, std::string& out);

 private:
  bool utf8_;
  bool painted_ = false;
  bool full_repaint_ = true;
  Cells shown_{};             // what the terminal shows, valid once painted_
  int sgr_attr_ = -1;         // attribute the terminal's SGR state is set to; -1 unknown
  int cursor_row_ = 0;        // terminal cursor position, 0 when unknown
  int cursor_column_ = 0;
  int cursor_shown_ = -1;     // terminal cursor visibility: 1, 0, or -1 unknown
};

}  // namespace mirelka::console
