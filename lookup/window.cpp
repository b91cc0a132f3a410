// Framed windows with a shadow and the direct screen write, straight into the cells.
#include "lookup/window.hpp"

#include <cstddef>
#include <utility>

#include "console/control_codes.hpp"

namespace mirelka::lookup {

namespace {

using console::Cell;
using console::kColumns;
using console::kRows;
using console::Screen;

constexpr int kSingleFrame = 1;
constexpr int kShadowRightBelow = 2;
constexpr std::uint8_t kShadowAttribute = 0x07;  // light grey on black

// Single-line box characters of code page 437.
constexpr std::uint8_t kTopLeft = 0xDA;
constexpr std::uint8_t kTopRight = 0xBF;
constexpr std::uint8_t kBottomLeft = 0xC0;
constexpr std::uint8_t kBottomRight = 0xD9;
constexpr std::uint8_t kHorizontal = 0xC4;
constexpr std::uint8_t kVertical = 0xB3;
using console::control::kBlank;

bool OnScreen(int row, int column) {
  return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
}

// Cells outside the screen are left alone, so a window may stick out at the edges.
void Put(Screen& screen, int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  if (OnScreen(row, column)) screen.At(row, column) = Cell{ch, attribute};
}

void Shade(Screen& screen, int row, int column) {
  if (OnScreen(row, column)) screen.At(row, column).attr = kShadowAttribute;
}

// Rows and columns the window and its shadow cover.
int CoveredRows(int height, int shadow_side) {
  return shadow_side == kShadowRightBelow ? height + 1 : height;
}
int CoveredColumns(int width, int shadow_side) {
  return shadow_side == kShadowRightBelow ? width + 2 : width;
}

void DrawFrame(Screen& screen, int top, int left, int height, int width, std::uint8_t attribute,
               int frame_style) {
  const bool framed = frame_style == kSingleFrame;
  const int bottom = top + height - 1;
  const int right = left + width - 1;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      std::uint8_t ch = kBlank;
      if (framed) {
        const bool edge_row = row == top || row == bottom;
        if (column == left) {
          ch = row == top ? kTopLeft : row == bottom ? kBottomLeft : kVertical;
        } else if (column == right) {
          ch = row == top ? kTopRight : row == bottom ? kBottomRight : kVertical;
        } else if (edge_row) {
          ch = kHorizontal;
        }
      }
      Put(screen, row, column, ch, attribute);
    }
  }
}

// The shadow falls on the row below the window and the two columns right of it, shifted
// two columns right and one row down; it darkens those cells and keeps their characters.
void DrawShadow(Screen& screen, int top, int left, int height, int width) {
  for (int column = left + 2; column <= left + width + 1; ++column) {
    Shade(screen, top + height, column);
  }
  for (int row = top + 1; row < top + height; ++row) {
    Shade(screen, row, left + width);
    Shade(screen, row, left + width + 1);
  }
}

}  // namespace

void WindowStack::ResetWindows() { entries_.clear(); }

void WindowStack::OpenWindow(Screen& screen, int top, int left, int height, int width,
                             int attribute, int frame_style, int shadow_side) {
  if (Depth() >= kMaxWindows) return;
  // An entry keeps its geometry in bytes; a window that cannot start on the screen or has
  // no cells is not opened.
  if (!OnScreen(top, left) || height < 1 || height > kRows || width < 1 || width > kColumns ||
      attribute < 0 || attribute > 0xFF || shadow_side < 0 || shadow_side > 0xFF) {
    return;
  }
  Entry entry{static_cast<std::uint8_t>(top),
              static_cast<std::uint8_t>(left),
              static_cast<std::uint8_t>(height),
              static_cast<std::uint8_t>(width),
              static_cast<std::uint8_t>(attribute),
              static_cast<std::uint8_t>(shadow_side),
              {}};
  const int rows = CoveredRows(height, shadow_side);
  const int columns = CoveredColumns(width, shadow_side);
  // Saved before anything is drawn; cells past the screen edge keep a placeholder.
  entry.saved.reserve(static_cast<std::size_t>(rows * columns));
  for (int row = top; row < top + rows; ++row) {
    for (int column = left; column < left + columns; ++column) {
      entry.saved.push_back(OnScreen(row, column) ? screen.At(row, column) : Cell{});
    }
  }
  entries_.push_back(std::move(entry));

  if (attribute == 0) return;
  DrawFrame(screen, top, left, height, width, static_cast<std::uint8_t>(attribute), frame_style);
  if (shadow_side == kShadowRightBelow) DrawShadow(screen, top, left, height, width);
}

void WindowStack::CloseWindow(Screen& screen) {
  if (entries_.empty()) return;
  const Entry& entry = entries_.back();
  const int rows = CoveredRows(entry.height, entry.shadow_side);
  const int columns = CoveredColumns(entry.width, entry.shadow_side);
  std::size_t i = 0;
  for (int row = entry.top; row < entry.top + rows; ++row) {
    for (int column = entry.left; column < entry.left + columns; ++column, ++i) {
      if (OnScreen(row, column)) screen.At(row, column) = entry.saved[i];
    }
  }
  entries_.pop_back();
}

void WriteAt(Screen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
  if (!OnScreen(row, column)) return;
  for (const char ch : text) {
    // Past the last cell of the screen there is nowhere to go: the rest is dropped.
    if (row > kRows) return;
    screen.At(row, column) = Cell{static_cast<std::uint8_t>(ch), attribute};
    if (++column > kColumns) {
      column = 1;
      ++row;
    }
  }
}

}  // namespace mirelka::lookup
