// Checks on screen cells for tests of the screens that the lookup program draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen.hpp"

namespace mirelka::testing {

// `text` stands from (row, column) on one row, every cell in `attr`.
inline ::testing::AssertionResult CellsAre(const console::Screen& screen, int row, int column,
                                           std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    const console::Cell cell = screen.At(row, c);
    if (cell.ch != static_cast<std::uint8_t>(text[i]) || cell.attr != attr) {
      return ::testing::AssertionFailure()
             << "cell " << row << "," << c << " is (0x" << std::hex << int{cell.ch} << ", 0x"
             << int{cell.attr} << "), expected (0x" << int{static_cast<std::uint8_t>(text[i])}
             << ", 0x" << int{attr} << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Columns `first` to `last` of `row` are blanks in `attr`.
inline ::testing::AssertionResult BlankCells(const console::Screen& screen, int row, int first,
                                             int last, std::uint8_t attr) {
  return CellsAre(screen, row, first, std::string(static_cast<std::size_t>(last - first + 1), ' '),
                  attr);
}

inline ::testing::AssertionResult BlankRow(const console::Screen& screen, int row,
                                           std::uint8_t attr) {
  return BlankCells(screen, row, 1, console::kColumns, attr);
}

// The cursor stands in a cell (not in the pending line end) at (row, column).
inline ::testing::AssertionResult CursorAt(const console::Screen& screen, int row, int column) {
  if (screen.PendingLineEnd() || screen.Row() != row || screen.Column() != column) {
    return ::testing::AssertionFailure() << "cursor at " << screen.Row() << "," << screen.Column()
                                         << (screen.PendingLineEnd() ? " (pending line end)" : "")
                                         << ", expected " << row << "," << column;
  }
  return ::testing::AssertionSuccess();
}

// Every cell different from its neighbours in character and attribute, so that a cell
// put back in the wrong place or left unrestored shows.
inline void FillPattern(console::Screen& screen) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      screen.At(row, column) = console::Cell{static_cast<std::uint8_t>(row * 80 + column),
                                             static_cast<std::uint8_t>(row * 3 + column * 5)};
    }
  }
}

}  // namespace mirelka::testing
