// Tests of the cell model: writing, wrapping, scrolling and control codes.
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelka::console {
namespace {

using namespace std::string_literals;

// The screen starts with row r full of the letter 'a' + r - 1 in the ground attribute, and
// everything is then written in the ink attribute, so each cell shows where it came from:
// which row a scroll moved it from, and whether a scroll brought in a blank row in the
// current attribute.
constexpr std::uint8_t kGround = 0x07;
constexpr std::uint8_t kInk = 0x1E;

char Marker(int row) { return static_cast<char>('a' + row - 1); }

Screen Marked() {
  Screen screen;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      screen.At(row, column) = Cell{static_cast<std::uint8_t>(Marker(row)), kGround};
    }
  }
  screen.SetAttribute(kInk);
  return screen;
}

// Characters `from` to `to` - 1 of a text that tells its positions apart (36 in a cycle).
std::string Pattern(int from, int to) {
  static constexpr char kCycle[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string text;
  for (int i = from; i < to; ++i) text.push_back(kCycle[i % 36]);
  return text;
}
std::string Pattern(int n) { return Pattern(0, n); }

// Written cells where they end up.
struct Span {
  int row;
  int column;
  std::string text;
};

// Checks every cell: spans in the ink attribute; elsewhere the marked screen moved up by
// `scrolls` rows within rows 1 to 24, blank ink rows brought in below, row 25 untouched.
void ExpectCells(const Screen& screen, int scrolls, const std::vector<Span>& spans,
                 bool cleared = false) {
  Cells expected{};
  for (int row = 1; row <= kRows; ++row) {
    const int from = row == kRows ? row : row + scrolls;
    for (int column = 1; column <= kColumns; ++column) {
      Cell& cell = expected[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
      if (cleared || (from > kScrollRows && row != kRows)) {
        cell = Cell{' ', kInk};
      } else {
        cell = Cell{static_cast<std::uint8_t>(Marker(from)), kGround};
      }
    }
  }
  for (const Span& span : spans) {
    for (std::size_t i = 0; i < span.text.size(); ++i) {
      const auto index = static_cast<std::size_t>((span.row - 1) * kColumns + span.column - 1) + i;
      expected[index] = Cell{static_cast<std::uint8_t>(span.text[i]), kInk};
    }
  }
  for (int row = 1; row <= kRows; ++row) {
    std::string want;
    std::string got;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& w = expected[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
      const Cell& g = screen.At(row, column);
      want += std::string{static_cast<char>(w.ch)} + (w.attr == kInk ? '+' : '.');
      got += std::string{static_cast<char>(g.ch)} + (g.attr == kInk      ? '+'
                                                     : g.attr == kGround ? '.'
                                                                         : '?');
    }
    EXPECT_EQ(got, want) << "row " << row;
  }
}

// Column 0: the pending line end.
void ExpectCursor(const Screen& screen, int row, int column) {
  if (column == 0) {
    EXPECT_TRUE(screen.PendingLineEnd());
    EXPECT_EQ(screen.Row(), kScrollRows);
  } else {
    EXPECT_FALSE(screen.PendingLineEnd());
    EXPECT_EQ(screen.Row(), row);
    EXPECT_EQ(screen.Column(), column);
  }
}

constexpr int kPending = 0;

struct OutputCase {
  const char* name;
  int row, column;                 // the cursor before the first text
  std::vector<std::string> texts;  // written in turn
  bool end_line;                   // an EndLine after the texts
  int scrolls;                     // how often rows 1 to 24 moved up
  std::vector<Span> spans;
  int cursor_row, cursor_column;  // afterwards; column kPending for the pending line end
  int bells = 0;
};

void RunCases(const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = Marked();
    screen.MoveCursor(c.row, c.column);
    int bells = 0;
    for (const std::string& text : c.texts) bells += screen.WriteText(text);
    if (c.end_line) screen.EndLine();
    ExpectCells(screen, c.scrolls, c.spans);
    ExpectCursor(screen, c.cursor_row, c.cursor_column);
    EXPECT_EQ(bells, c.bells);
  }
}

TEST(ScreenOutput, WrapPendingLineEndAndScroll) {
  const std::string p80 = Pattern(80);
  RunCases({
      {"80 from row 25 wait unscrolled", 25, 1, {p80}, false, 0, {{25, 1, p80}}, 24, kPending},
      {"80 from row 24 wait unscrolled", 24, 1, {p80}, false, 0, {{24, 1, p80}}, 24, kPending},
      {"80 from row 24 then EndLine scrolls twice", 24, 1, {p80}, true, 2, {{22, 1, p80}}, 24, 1},
      {"80 from row 25 then EndLine", 25, 1, {p80}, true, 2, {{25, 1, p80}}, 24, 1},
      {"80 from row 10 then EndLine leaves row 11 empty",
       10,
       1,
       {p80},
       true,
       0,
       {{10, 1, p80}},
       12,
       1},
      {"100 from row 24 scroll once",
       24,
       1,
       {Pattern(100)},
       false,
       1,
       {{23, 1, p80}, {24, 1, Pattern(80, 100)}},
       24,
       21},
      {"81 from row 25 scroll once, row 25 keeps its 80",
       25,
       1,
       {Pattern(81)},
       false,
       1,
       {{25, 1, p80}, {24, 1, Pattern(80, 81)}},
       24,
       2},
      {"column 80 of row 23 goes on at row 24", 23, 80, {"A"}, false, 0, {{23, 80, "A"}}, 24, 1},
      {"pending line end: the next character scrolls first",
       24,
       1,
       {p80, "AB"},
       false,
       1,
       {{23, 1, p80}, {24, 1, "AB"}},
       24,
       3},
      {"pending line end: 80 more fit and wait again",
       24,
       1,
       {p80, p80},
       false,
       1,
       {{23, 1, p80}, {24, 1, p80}},
       24,
       kPending},
      {"an empty text leaves the pending line end",
       25,
       1,
       {p80, ""},
       false,
       0,
       {{25, 1, p80}},
       24,
       kPending},
      {"EndLine on row 25 scrolls rows 1 to 24 only", 25, 40, {}, true, 1, {}, 24, 1},
      {"EndLine on row 24 scrolls", 24, 40, {}, true, 1, {}, 24, 1},
      {"EndLine on row 23 does not scroll", 23, 40, {}, true, 0, {}, 24, 1},
  });
}

TEST(ScreenOutput, FitRule) {
  RunCases({
      {"20 at 10,70 start on row 11",
       10,
       70,
       {Pattern(20)},
       false,
       0,
       {{11, 1, Pattern(20)}},
       11,
       21},
      {"11 at 10,70 end in column 80",
       10,
       70,
       {Pattern(11)},
       false,
       0,
       {{10, 70, Pattern(11)}},
       11,
       1},
      {"12 at 10,70 start on row 11",
       10,
       70,
       {Pattern(12)},
       false,
       0,
       {{11, 1, Pattern(12)}},
       11,
       13},
      {"80 at 10,2 start on row 11", 10, 2, {Pattern(80)}, false, 0, {{11, 1, Pattern(80)}}, 12, 1},
      {"90 at 10,70 is not moved",
       10,
       70,
       {Pattern(90)},
       false,
       0,
       {{10, 70, Pattern(11)}, {11, 1, Pattern(11, 90)}},
       11,
       80},
      {"20 at 25,70 start on row 24 after a scroll",
       25,
       70,
       {Pattern(20)},
       false,
       1,
       {{24, 1, Pattern(20)}},
       24,
       21},
      {"control codes count as characters",
       10,
       75,
       {"AB\x1e\x1e\x1e\x1e\x1e"},
       false,
       0,
       {{11, 1, "AB"}},
       6,
       3},
  });
}

TEST(ScreenOutput, Tabs) {
  const std::string six(6, ' ');
  RunCases({
      {"tab at column 1", 5, 1, {"\tA"}, false, 0, {{5, 1, "        A"}}, 5, 10},
      {"tab at column 8 writes one blank", 5, 8, {"\tA"}, false, 0, {{5, 8, " A"}}, 5, 10},
      {"tab at column 75 passes the edge",
       5,
       75,
       {"\tA"},
       false,
       0,
       {{5, 75, six}, {6, 1, "A"}},
       6,
       2},
      {"tab at column 80", 5, 80, {"\t"}, false, 0, {{5, 80, " "}}, 6, 1},
      {"last-byte tab at 24,75 waits", 24, 75, {"\t"}, false, 0, {{24, 75, six}}, 24, kPending},
      {"last-byte tab at 25,75 waits", 25, 75, {"\t"}, false, 0, {{25, 75, six}}, 24, kPending},
      {"tab at 24,75 with more to come scrolls",
       24,
       75,
       {"\tA"},
       false,
       1,
       {{23, 75, six}, {24, 1, "A"}},
       24,
       2},
      {"tab at 25,75 with more to come scrolls",
       25,
       75,
       {"\tA"},
       false,
       1,
       {{25, 75, six}, {24, 1, "A"}},
       24,
       2},
  });
}

TEST(ScreenOutput, ControlCodesAct) {
  RunCases({
      {"7 is a bell", 5, 10, {"A\aB\a"}, false, 0, {{5, 10, "AB"}}, 5, 12, 2},
      {"10 new line", 5, 10, {"A\nB"}, false, 0, {{5, 10, "A"}, {6, 1, "B"}}, 6, 2},
      {"13 new line", 5, 10, {"A\rB"}, false, 0, {{5, 10, "A"}, {6, 1, "B"}}, 6, 2},
      {"13 10 two new lines", 5, 10, {"A\r\nB"}, false, 0, {{5, 10, "A"}, {7, 1, "B"}}, 7, 2},
      {"10 on row 24 scrolls", 24, 10, {"A\nB"}, false, 1, {{23, 10, "A"}, {24, 1, "B"}}, 24, 2},
      {"10 on row 25 scrolls", 25, 10, {"A\nB"}, false, 1, {{25, 10, "A"}, {24, 1, "B"}}, 24, 2},
      {"11 home", 17, 33, {"A\vB"}, false, 0, {{17, 33, "A"}, {1, 1, "B"}}, 1, 2},
      {"28 right", 5, 10, {"\x1c"}, false, 0, {}, 5, 11},
      {"28 right from column 80", 5, 80, {"\x1c"}, false, 0, {}, 6, 1},
      {"28 right from 23,80", 23, 80, {"\x1c"}, false, 0, {}, 24, 1},
      {"28 right stays at 24,80", 24, 80, {"\x1c"}, false, 0, {}, 24, 80},
      {"28 right stays at 25,80", 25, 80, {"\x1c"}, false, 0, {}, 25, 80},
      {"29 left", 5, 10, {"\x1d"}, false, 0, {}, 5, 9},
      {"29 left from column 1", 5, 1, {"\x1d"}, false, 0, {}, 4, 80},
      {"29 left stays at 1,1", 1, 1, {"\x1d"}, false, 0, {}, 1, 1},
      {"29 left from 25,1", 25, 1, {"\x1d"}, false, 0, {}, 24, 80},
      {"30 up", 5, 10, {"\x1e"}, false, 0, {}, 4, 10},
      {"30 up stays on row 1", 1, 10, {"\x1e"}, false, 0, {}, 1, 10},
      {"30 up from row 25", 25, 10, {"\x1e"}, false, 0, {}, 24, 10},
      {"31 down", 5, 10, {"\x1f"}, false, 0, {}, 6, 10},
      {"31 down from row 23", 23, 10, {"\x1f"}, false, 0, {}, 24, 10},
      {"31 down stays on row 24", 24, 10, {"\x1f"}, false, 0, {}, 24, 10},
      {"31 down stays on row 25", 25, 10, {"\x1f"}, false, 0, {}, 25, 10},
      {"a control code in the pending line end scrolls first",
       24,
       1,
       {Pattern(80), "\x1e"},
       false,
       1,
       {{23, 1, Pattern(80)}},
       23,
       1},
  });
}

TEST(ScreenOutput, OtherControlCodesAreStoredAsGlyphs) {
  const std::string glyphs =
      "\x00\x01\x02\x03\x04\x05\x06\x08\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b"s;
  RunCases({
      {"0 to 6, 8, 14 to 27", 5, 1, {glyphs}, false, 0, {{5, 1, glyphs}}, 5, 23},
      {"0 into column 80 of row 24 waits",
       24,
       80,
       {"\0"s},
       false,
       0,
       {{24, 80, "\0"s}},
       24,
       kPending},
  });
}

TEST(ScreenOutput, MoveCursorEndsPendingLineEndWithoutScroll) {
  Screen screen = Marked();
  screen.MoveCursor(25, 1);
  screen.WriteText(Pattern(80));
  screen.MoveCursor(10, 5);
  ExpectCursor(screen, 10, 5);
  screen.WriteText("Z");
  ExpectCells(screen, 0, {{25, 1, Pattern(80)}, {10, 5, "Z"}});
}

TEST(ScreenOutput, FormFeedClearsAndGoesOnAtHome) {
  Screen screen = Marked();
  screen.MoveCursor(5, 10);
  screen.WriteText("AB\fCD");
  ExpectCells(screen, 0, {{1, 1, "CD"}}, /*cleared=*/true);
  ExpectCursor(screen, 1, 3);
}

TEST(ScreenClear, BlanksEveryCellInTheCurrentAttribute) {
  Screen screen = Marked();
  screen.MoveCursor(25, 1);
  screen.WriteText(Pattern(80));  // pending line end
  screen.SetAttribute(ColoursToAttribute(4, 7));
  screen.ClearScreen();
  for (const Cell& cell : screen.AllCells()) ASSERT_EQ(cell, (Cell{' ', 0x74}));
  ExpectCursor(screen, 1, 1);
}

TEST(ColoursToAttribute, ForegroundBackgroundAndBit7) {
  const struct {
    int foreground, background;
    std::uint8_t attr;
  } cases[] = {{16, 0, 0x80},  {2, 9, 0x12},  {4, 7, 0x74},  {15, 4, 0x4F},
               {1, 7, 0x71},   {14, 7, 0x7E}, {7, 0, 0x07},  {0, 0, 0x00},
               {31, 15, 0xFF}, {0, 8, 0x00},  {23, 1, 0x97}, {15, 15, 0x7F}};
  for (const auto& c : cases) {
    EXPECT_EQ(ColoursToAttribute(c.foreground, c.background), c.attr)
        << c.foreground << "/" << c.background;
  }
}

TEST(ScreenStart, PlaceStartCursorClampsAndLeavesRow25) {
  const struct {
    int row, column;
    int scrolls;
    int cursor_row, cursor_column;
  } cases[] = {
      {10, 5, 0, 10, 5},  {24, 80, 0, 24, 80}, {25, 7, 1, 24, 1},  {0, 0, 0, 1, 1},
      {3, 200, 0, 3, 80}, {30, 100, 1, 24, 1}, {-4, 12, 0, 1, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << c.column);
    Screen screen = Marked();
    screen.PlaceStartCursor(c.row, c.column);
    ExpectCells(screen, c.scrolls, {});
    ExpectCursor(screen, c.cursor_row, c.cursor_column);
  }
}

TEST(ScreenStart, FreshScreenIsBlankGreyOnBlackWithCursorHome) {
  const Screen screen;
  for (const Cell& cell : screen.AllCells()) ASSERT_EQ(cell, (Cell{' ', 0x07}));
  EXPECT_EQ(screen.Attribute(), 0x07);
  ExpectCursor(screen, 1, 1);
}

}  // namespace
}  // namespace mirelka::console
