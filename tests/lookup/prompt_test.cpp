// Tests of the search-text prompt's cells and typing.
#include "lookup/prompt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "lookup/screens.hpp"
#include "tests/support/cell_checks.hpp"
#include "tests/support/screen_attributes.hpp"
#include "tests/support/scripted_device.hpp"

namespace mirelka::lookup {
namespace {

using testing::BlankCells;
using testing::BlankRow;
using testing::CellsAre;
using testing::CursorAt;

using testing::kGround;
using testing::kShadow;
using testing::kTyping;
using testing::kWindow;

// The prompt screen as it stands while the editor waits, before `typed` is echoed there.
void ExpectPromptScreen(const console::Screen& s, std::string_view typed) {
  EXPECT_TRUE(CellsAre(s, 1, 1, kTitleBar, testing::kBar));
  // 68 line cells between corners in columns 6 and 75. In row 3 the label's 13 cells fill columns
  // 10 to 22, so typing starts at 23.
  const std::string bar(68, '\xc4');
  EXPECT_TRUE(CellsAre(s, 2, 6, "\xda" + bar + "\xbf", kWindow));
  EXPECT_TRUE(CellsAre(s, 3, 6, "\xb3   ", kWindow));
  EXPECT_TRUE(CellsAre(s, 3, 10, "        ORT: ", kGround));
  EXPECT_TRUE(CellsAre(s, 3, 23, typed, kTyping));
  // First cell behind the text: 17 typed characters fill columns 23 to 39, so blanks in window
  // colours begin at 40. The text must end before the frame in column 75, as only row 3 is checked
  // for it.
  const int after = 23 + static_cast<int>(typed.size());
  EXPECT_TRUE(BlankCells(s, 3, after, 74, kWindow));
  EXPECT_TRUE(CellsAre(s, 3, 75, "\xb3", kWindow));
  EXPECT_TRUE(CellsAre(s, 4, 6, "\xc0" + bar + "\xd9", kWindow));
  // The shadow on the light grey ground: blanks turned black.
  EXPECT_TRUE(BlankCells(s, 5, 8, 77, kShadow));
  // The shadow lies one row down and two columns right of the window, so it starts in row 3 at the
  // side and in column 8 below; row 2 keeps the ground colour.
  for (int row = 3; row <= 4; ++row) EXPECT_TRUE(BlankCells(s, row, 76, 77, kShadow)) << row;
  EXPECT_TRUE(BlankCells(s, 2, 76, 80, kGround));
  EXPECT_TRUE(BlankCells(s, 5, 1, 7, kGround));
  for (int row = 6; row <= 25; ++row) EXPECT_TRUE(BlankRow(s, row, kGround)) << row;
  EXPECT_TRUE(CursorAt(s, 3, 23 + static_cast<int>(typed.size())));
}

// What a normal return must leave behind, whatever was typed: no window on the stack, a blank
// screen and a hidden cursor.
void ExpectClearedScreen(const testing::TestConsole& t, const WindowStack& windows) {
  const console::Screen& s = t.console.screen();
  for (int row = 1; row <= 25; ++row) EXPECT_TRUE(BlankRow(s, row, kGround)) << row;
  EXPECT_TRUE(CursorAt(s, 1, 1));
  EXPECT_EQ(s.Attribute(), kGround);
  EXPECT_FALSE(t.console.CursorVisible());
  EXPECT_EQ(windows.Depth(), 0);
}

TEST(AskSearchText, DrawsTheWindowAndReturnsTheFirstField) {
  testing::TestConsole t;
  testing::FillPattern(t.console.screen());
  WindowStack windows;
  std::vector<console::Screen> waits;
  bool cursor_shown = true;
  // The prompt is gone once the call returns, so each key wait keeps a copy of the screen. One
  // wait with a hidden cursor makes the flag false for good.
  t.device.on_wait = [&](const console::Screen& s) {
    waits.push_back(s);
    cursor_shown = cursor_shown && t.device.shown_cursor_visible;
  };
  // "  münchen, bayern": the field keeps the letters as typed.
  t.device.AddText("  m\x81nchen, bayern\r");
  EXPECT_EQ(AskSearchText(t.console, windows), "m\x81nchen");
  // 17 characters and Enter make 18 waits. The last copy precedes Enter and so shows the whole
  // line, though only the part between the leading blanks and the comma is returned.
  ASSERT_EQ(waits.size(), 18u);
  ExpectPromptScreen(waits.front(), "");
  ExpectPromptScreen(waits.back(), "  m\x81nchen, bayern");
  EXPECT_TRUE(cursor_shown);
  ExpectClearedScreen(t, windows);
}

TEST(AskSearchText, EmptyAnswers) {
  // Four ways to an empty field: nothing typed, only skipped blanks and a tab, a comma right at
  // the start, and an empty pair of quotes.
  for (const char* typed : {"\r", "   \t\r", ",wien\r", "\"\"\r"}) {
    testing::TestConsole t;
    WindowStack windows;
    t.device.AddText(typed);
    EXPECT_EQ(AskSearchText(t.console, windows), "") << typed;
    ExpectClearedScreen(t, windows);
  }
}

TEST(AskSearchText, BreakWhileTypingLeavesTheWindowOnTheScreen) {
  testing::TestConsole t;
  WindowStack windows;
  t.device.AddText("gr");
  t.device.BreakAtNextWait();
  EXPECT_THROW(AskSearchText(t.console, windows), console::ProgramEnd);
  // The break comes at the first wait, before "gr" is taken, so the input is still empty. The
  // exception skips the clearing of a normal return, and the window stays on the stack.
  ExpectPromptScreen(t.console.screen(), "");
  EXPECT_EQ(windows.Depth(), 1);
}

}  // namespace
}  // namespace mirelka::lookup
