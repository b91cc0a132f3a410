// Tests of framed windows, shadows and the direct screen write.
#include "lookup/window.hpp"

#include <gtest/gtest.h>

#include "tests/support/cell_checks.hpp"

namespace mirelka::lookup {
namespace {

using console::Screen;

// The prompt's window: rows 2-4, columns 6-75, shadow into row 5 and columns 76-77.
void OpenPromptWindow(WindowStack& windows, Screen& screen) {
  windows.OpenWindow(screen, 2, 6, 3, 70, 0x7F, 1, 2);
}

Screen PatternScreen() {
  Screen screen;
  testing::FillPattern(screen);
  screen.SetAttribute(0x1E);
  screen.MoveCursor(12, 34);
  return screen;
}

TEST(Window, FrameAndShadowOfThePromptWindow) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  OpenPromptWindow(windows, screen);
  EXPECT_EQ(windows.Depth(), 1);

  const std::string bar(68, '\xc4');
  EXPECT_TRUE(testing::CellsAre(screen, 2, 6, "\xda" + bar + "\xbf", 0x7F));
  EXPECT_TRUE(testing::CellsAre(screen, 3, 6, "\xb3" + std::string(68, ' ') + "\xb3", 0x7F));
  EXPECT_TRUE(testing::CellsAre(screen, 4, 6, "\xc0" + bar + "\xd9", 0x7F));

  // Every other cell: shadowed (character kept, attribute 0x07) or untouched.
  int framed = 0;
  int shadowed = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const console::Cell was = before.At(row, column);
      const console::Cell now = screen.At(row, column);
      const bool in_window = row >= 2 && row <= 4 && column >= 6 && column <= 75;
      const bool in_shadow = (row == 5 && column >= 8 && column <= 77) ||
                             (row >= 3 && row <= 5 && (column == 76 || column == 77));
      if (in_window) {
        ++framed;
      } else if (in_shadow) {
        ++shadowed;
        EXPECT_EQ(now, (console::Cell{was.ch, 0x07})) << row << "," << column;
      } else {
        EXPECT_EQ(now, was) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(framed, 210);
  EXPECT_EQ(shadowed, 74);
  EXPECT_EQ(screen.Row(), 12);
  EXPECT_EQ(screen.Column(), 34);
  EXPECT_EQ(screen.Attribute(), 0x1E);

  windows.CloseWindow(screen);
  EXPECT_EQ(windows.Depth(), 0);
  EXPECT_EQ(screen.AllCells(), before.AllCells());
  EXPECT_EQ(screen.Row(), 12);
  EXPECT_EQ(screen.Attribute(), 0x1E);
}

TEST(Window, CloseRestoresOnlyTheCoveredRectangle) {
  // Whatever was written over the window and beyond it, closing puts back rows 2-5,
  // columns 6-77 as they were before the window and leaves the rest alone.
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  OpenPromptWindow(windows, screen);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) screen.At(row, column) = {'#', 0x7E};
  }
  windows.CloseWindow(screen);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool covered = row >= 2 && row <= 5 && column >= 6 && column <= 77;
      EXPECT_EQ(screen.At(row, column),
                covered ? before.At(row, column) : (console::Cell{'#', 0x7E}))
          << row << "," << column;
    }
  }
}

TEST(Window, NestedWindowsCloseLastFirst) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  windows.OpenWindow(screen, 5, 10, 6, 30, 0x1F, 1, 2);
  const Screen with_one = screen;
  windows.OpenWindow(screen, 8, 20, 5, 40, 0x2E, 1, 2);
  windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), with_one.AllCells());
  windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), before.AllCells());
  windows.CloseWindow(screen);  // none open: nothing happens
  EXPECT_EQ(screen.AllCells(), before.AllCells());
}

TEST(Window, AtMostFiftyWindows) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  for (int i = 0; i < kMaxWindows; ++i) {
    windows.OpenWindow(screen, 1 + i % 20, 1 + i, 4, 20, 0x10 + i, 1, 2);
  }
  EXPECT_EQ(windows.Depth(), 50);
  const Screen full = screen;
  windows.OpenWindow(screen, 1, 1, 10, 60, 0x4F, 1, 2);
  EXPECT_EQ(windows.Depth(), 50);
  EXPECT_EQ(screen.AllCells(), full.AllCells());
  for (int i = 0; i < kMaxWindows; ++i) windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), before.AllCells());

  windows.OpenWindow(screen, 1, 1, 3, 3, 0x4F, 1, 2);
  windows.ResetWindows();
  EXPECT_EQ(windows.Depth(), 0);
}

TEST(Window, AttributeZeroSavesButDrawsNothing) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  OpenPromptWindow(windows, screen);
  windows.OpenWindow(screen, 2, 6, 3, 70, 0, 1, 2);
  const Screen with_prompt = screen;
  EXPECT_EQ(windows.Depth(), 2);
  windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), with_prompt.AllCells());
  windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), before.AllCells());
}

TEST(Window, WindowAtTheScreenEdgeStaysOnTheScreen) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WindowStack windows;
  // Its shadow would fall on row 26 and columns 81-82.
  windows.OpenWindow(screen, 22, 71, 4, 10, 0x7F, 1, 2);
  EXPECT_EQ(screen.At(22, 71), (console::Cell{0xDA, 0x7F}));
  EXPECT_EQ(screen.At(25, 80), (console::Cell{0xD9, 0x7F}));
  windows.CloseWindow(screen);
  EXPECT_EQ(screen.AllCells(), before.AllCells());
}

TEST(WriteAt, WritesCellsWithoutMovingTheCursor) {
  Screen screen = PatternScreen();
  WriteAt(screen, 3, 10, "        ORT: ", 0x74);
  EXPECT_TRUE(testing::CellsAre(screen, 3, 10, "        ORT: ", 0x74));
  EXPECT_EQ(screen.At(3, 9), PatternScreen().At(3, 9));
  EXPECT_EQ(screen.At(3, 23), PatternScreen().At(3, 23));

  WriteAt(screen, 7, 78, "abcde", 0x1F);
  EXPECT_TRUE(testing::CellsAre(screen, 7, 78, "abc", 0x1F));
  EXPECT_TRUE(testing::CellsAre(screen, 8, 1, "de", 0x1F));
  EXPECT_EQ(screen.Row(), 12);
  EXPECT_EQ(screen.Column(), 34);
  EXPECT_EQ(screen.Attribute(), 0x1E);
}

TEST(WriteAt, StopsAtTheEndOfTheScreen) {
  Screen screen = PatternScreen();
  const Screen before = screen;
  WriteAt(screen, 25, 78, "xyz-rest", 0x70);
  EXPECT_TRUE(testing::CellsAre(screen, 25, 78, "xyz", 0x70));
  // Nothing else moved or changed; a start off the screen writes nothing.
  EXPECT_EQ(screen.At(1, 1), before.At(1, 1));
  WriteAt(screen, 26, 1, "x", 0x70);
  WriteAt(screen, 1, 81, "x", 0x70);
  WriteAt(screen, 0, 5, "x", 0x70);
  Screen expected = before;
  WriteAt(expected, 25, 78, "xyz", 0x70);
  EXPECT_EQ(screen.AllCells(), expected.AllCells());
}

}  // namespace
}  // namespace mirelka::lookup
