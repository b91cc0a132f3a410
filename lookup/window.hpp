// Framed windows with a shadow, written straight into the screen's cells, and the direct
// screen write. Neither moves the cursor nor changes the current colours.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen.hpp"

namespace mirelka::lookup {

inline constexpr int kMaxWindows = 50;

class WindowStack {
 public:
  // Empties the stack; nothing on the screen changes.
  void ResetWindows();
  // Saves the cells under the window and its shadow, then draws both.
  void OpenWindow(console::Screen& screen, int top, int left, int height, int width, int attribute,
                  int frame_style, int shadow_side);
  // Puts back the cells saved by the most recent OpenWindow.
  void CloseWindow(console::Screen& screen);
  int Depth() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::uint8_t top, left, height, width, attribute, shadow_side;
    std::vector<console::Cell> saved;  // the covered rectangle, row by row
  };
  std::vector<Entry> entries_;
};

// Writes `text` into consecutive cells from (row, column) in `attribute`, going on in
// column 1 of the next row past column 80. The cursor does not move.
void WriteAt(console::Screen& screen, int row, int column, std::string_view text,
             std::uint8_t attribute);

}  // namespace mirelka::lookup
