// Tests of the listing and summary screens' cells and tones.
#include "lookup/screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "lookup/prompt.hpp"
#include "tests/support/cell_checks.hpp"
#include "tests/support/screen_attributes.hpp"
#include "tests/support/scripted_device.hpp"

namespace mirelka::lookup {
namespace {

using testing::BlankCells;
using testing::BlankRow;
using testing::CellsAre;
using testing::CursorAt;

using testing::kBar;
using testing::kGround;
using testing::kSummary;

// The caller passes the number with its leading blank, so " 3" gives five blanks, the block and
// then " 3 ZUORDNUNG(EN)". The blank belongs to the expected text, and leaving it out shifts
// everything after it by one cell.
std::string Summary(std::string_view number) {
  return "     \xfe" + std::string(number) + " ZUORDNUNG(EN) \xfe SUCHE BEENDET \xfe";
}

// Works on the live screen as well as on a copy taken during a key wait. Both bars are compared
// from column 1 in the bar's own attribute, so a right text in the wrong colour fails too.
void ExpectBars(const console::Screen& screen) {
  EXPECT_TRUE(CellsAre(screen, 1, 1, kTitleBar, kBar));
  EXPECT_TRUE(CellsAre(screen, 25, 1, kFooterBar, kBar));
}

// The title is 8 characters and 72 blanks, which makes the 80 cells of a row. The prompt is 15
// bytes long; the page-full test below relies on that when it expects blanks from column 16.
TEST(ScreenElements, BarsFillTheirRowWithNothingThatActs) {
  EXPECT_EQ(kTitleBar, " MIRELKA" + std::string(72, ' '));
  EXPECT_EQ(kPageFullPrompt, "      \xfe TASTE \xfe");
  ASSERT_EQ(kFooterBar.size(), 80u);
  // The bars go through the text output, where a control code would act instead of show.
  for (const char ch : kFooterBar) EXPECT_GE(static_cast<std::uint8_t>(ch), 32) << kFooterBar;
  EXPECT_NE(kFooterBar.find("Strg+\\"), std::string::npos);
}

// The screen is filled and the cursor moved away first, because on a fresh console blank rows and
// a cursor near the top could pass without DrawFirstPage doing anything for them.
TEST(ListingScreen, FirstPageHasBothBarsAndTheCursorAtRowThree) {
  testing::TestConsole t;
  testing::FillPattern(t.console.screen());
  t.console.MoveCursor(17, 40);
  DrawFirstPage(t.console);
  const console::Screen& screen = t.console.screen();
  ExpectBars(screen);
  for (int row = 2; row <= 24; ++row) EXPECT_TRUE(BlankRow(screen, row, kGround)) << row;
  EXPECT_TRUE(CursorAt(screen, 3, 1));
}

TEST(ListingScreen, FirstPageDrawsTheTitleFirstANewPageTheFooter) {
  // A break at the second bar's text shows which bar came first.
  testing::TestConsole first;
  // The break stops the drawing halfway: the title is already on row 1 while row 25 is still
  // blank.
  first.device.BreakAtPoll(2);
  EXPECT_THROW(DrawFirstPage(first.console), console::ProgramEnd);
  EXPECT_TRUE(CellsAre(first.console.screen(), 1, 1, kTitleBar, kBar));
  EXPECT_TRUE(BlankRow(first.console.screen(), 25, kGround));

  testing::TestConsole next;
  DrawFirstPage(next.console);
  ListLine(next.console, "Ort");
  next.device.BreakAtPoll(2);
  EXPECT_THROW(DrawNewPage(next.console), console::ProgramEnd);
  // Row 1 held the title after DrawFirstPage, so finding it blank shows that the new page cleared
  // the old one before it drew a bar.
  EXPECT_TRUE(BlankRow(next.console.screen(), 1, kGround));
  EXPECT_TRUE(CellsAre(next.console.screen(), 25, 1, kFooterBar, kBar));
}

TEST(ListingScreen, NineteenLinesThenThePageFullPromptAndANewPage) {
  testing::TestConsole t;
  DrawFirstPage(t.console);
  // Line i goes to row i + 2, so the 19 lines take rows 3 to 21 and leave the cursor on row 22.
  for (int i = 1; i <= 19; ++i) ListLine(t.console, "Ort " + std::to_string(i));
  const console::Screen& screen = t.console.screen();
  EXPECT_TRUE(CursorAt(screen, 22, 1));

  // The prompt's key wait shows the full page; the key itself changes nothing.
  console::Screen at_wait;
  // The screen is copied here because the reference above follows the console and shows the new
  // page once DrawNewPage has run.
  t.device.on_wait = [&](const console::Screen& s) { at_wait = s; };
  // This key has character 0 and only a scan code, so the prompt must also accept a key that gives
  // no character, and with a single wait.
  t.device.AddKeys({{0, console::scan_code::kF1}});
  PageFullPrompt(t.console);
  ASSERT_EQ(t.device.waits, 1);
  ExpectBars(at_wait);
  EXPECT_TRUE(BlankRow(at_wait, 2, kGround));
  for (int i = 1; i <= 19; ++i) {
    const std::string row = "     Ort " + std::to_string(i);
    EXPECT_TRUE(CellsAre(at_wait, i + 2, 1, row, kGround)) << i;
    EXPECT_TRUE(BlankCells(at_wait, i + 2, static_cast<int>(row.size()) + 1, 80, kGround));
  }
  EXPECT_TRUE(BlankRow(at_wait, 22, kGround));
  EXPECT_TRUE(CellsAre(at_wait, 23, 1, kPageFullPrompt, kGround));
  EXPECT_TRUE(BlankCells(at_wait, 23, 16, 80, kGround));
  EXPECT_TRUE(BlankRow(at_wait, 24, kGround));
  EXPECT_TRUE(CursorAt(at_wait, 24, 1));

  DrawNewPage(t.console);
  ExpectBars(screen);
  for (int row = 2; row <= 24; ++row) EXPECT_TRUE(BlankRow(screen, row, kGround)) << row;
  EXPECT_TRUE(CursorAt(screen, 3, 1));
  ListLine(t.console, "Ort 20");
  EXPECT_TRUE(CellsAre(screen, 3, 1, "     Ort 20", kGround));

  const std::vector<console::Tone>& tones = t.Tones();
  // One tone in all means that only the prompt sounds; listing lines and drawing pages stay
  // silent.
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].frequency, 200);
  EXPECT_EQ(tones[0].length, 32u);  // one tick
}

// The indent of 5 and 75 characters fill all 80 cells, so the cursor has already wrapped when the
// line end comes, and row 4 stays empty. With 77 characters, "cd" wraps to column 1 of row 6
// without an indent, and the line end then leads straight to row 7.
TEST(ListingScreen, LineOfSeventyFiveLeavesAnEmptyRowAndLongerLinesWrap) {
  testing::TestConsole t;
  DrawFirstPage(t.console);
  const std::string full(75, 'a');
  const std::string longer = std::string(75, 'b') + "cd";
  ListLine(t.console, full);
  ListLine(t.console, longer);
  ListLine(t.console, "e");
  // The line is shown as read: a tab in it acts (blanks up to column 8).
  ListLine(t.console, "a\tb");
  const console::Screen& screen = t.console.screen();
  EXPECT_TRUE(CellsAre(screen, 3, 1, "     " + full, kGround));
  EXPECT_TRUE(BlankRow(screen, 4, kGround));
  EXPECT_TRUE(CellsAre(screen, 5, 1, "     " + longer.substr(0, 75), kGround));
  EXPECT_TRUE(CellsAre(screen, 6, 1, "cd", kGround));
  EXPECT_TRUE(CellsAre(screen, 7, 1, "     e", kGround));
  EXPECT_TRUE(CellsAre(screen, 8, 1, "     a  b", kGround));
  EXPECT_TRUE(CursorAt(screen, 9, 1));
}

TEST(ListingScreen, LongestGazetteerLinesAreListedWhole) {
  // 8170 to 8174 bytes plus the indent exceed the longest text, yet the row is only
  // written: it must show, not fail.
  for (const std::size_t length : {8170u, 8174u}) {
    testing::TestConsole t;
    DrawFirstPage(t.console);
    std::string line;
    // Rows are 80 cells wide and the letters repeat every 26, so neighbouring rows differ and text
    // that ends up a row off is noticed.
    for (std::size_t i = 0; i < length; ++i) line.push_back(static_cast<char>('a' + i % 26));
    EXPECT_NO_THROW(ListLine(t.console, line));
    const console::Screen& screen = t.console.screen();
    // The row scrolled up to 24 on the way; its last characters end up on row 23.
    const std::size_t tail = (length + 5) % 80;
    // For 8170 bytes the tail is 8175 % 80 = 15 characters, for 8174 it is 19. Neither is 0, so
    // there is a partly filled last row to compare.
    EXPECT_TRUE(CellsAre(screen, 23, 1, line.substr(length - tail), kGround)) << length;
    EXPECT_TRUE(BlankRow(screen, 24, kGround));
    EXPECT_TRUE(CellsAre(screen, 25, 1, kFooterBar, kBar));
    EXPECT_TRUE(CursorAt(screen, 24, 1));
  }
}

TEST(SummaryLine, StandsTwoRowsBelowTheLastListingRow) {
  const struct {
    int listed;
    int row;
  } cases[] = {{0, 4}, {1, 5}, {3, 7}, {19, 23}};
  // The cursor stands on row listed + 3 and the summary leaves that row empty, which gives row
  // listed + 4: 4 with nothing listed, 23 after a full page of 19.
  for (const auto& c : cases) {
    testing::TestConsole t;
    DrawFirstPage(t.console);
    for (int i = 0; i < c.listed; ++i) ListLine(t.console, "Linz");
    // The key is queued beforehand because SummaryLine waits for one before it returns.
    t.device.AddText("x");
    SummaryLine(t.console, static_cast<std::int16_t>(c.listed));
    const console::Screen& screen = t.console.screen();
    const std::string text = Summary(" " + std::to_string(c.listed));
    EXPECT_TRUE(CellsAre(screen, c.row, 1, text, kSummary)) << c.listed;
    EXPECT_TRUE(BlankCells(screen, c.row, static_cast<int>(text.size()) + 1, 80, kGround));
    EXPECT_TRUE(BlankRow(screen, c.row - 1, kGround)) << c.listed;
    EXPECT_TRUE(CursorAt(screen, c.row + 1, 1));
    EXPECT_EQ(t.device.waits, 1);
  }
}

// No page is drawn after the empty answer, so neither bar may appear: apart from row 2, all 25
// rows must be blank.
TEST(SummaryLine, AfterAnEmptyAnswerItStandsAloneOnRowTwo) {
  testing::TestConsole t;
  WindowStack windows;
  t.device.AddText("\r");
  ASSERT_EQ(AskSearchText(t.console, windows), "");
  t.device.AddText("x");
  SummaryLine(t.console, 0);
  const console::Screen& screen = t.console.screen();
  const std::string text = Summary(" 0");
  EXPECT_EQ(text.size(), 40u);
  EXPECT_TRUE(CellsAre(screen, 2, 1, text, kSummary));
  for (int row = 1; row <= 25; ++row) {
    if (row != 2) {
      EXPECT_TRUE(BlankRow(screen, row, kGround)) << row;
    }
  }
}

TEST(SummaryLine, NumberTextAndTonesInOrder) {
  testing::TestConsole t;
  DrawFirstPage(t.console);
  ListLine(t.console, "Graz");
  // One key for each wait: "a" answers the page-full prompt, "b" the summary.
  t.device.AddText("ab");
  PageFullPrompt(t.console);
  DrawNewPage(t.console);
  // 32767 is the largest value of a std::int16_t count and must appear with all its digits. The
  // summary is on row 4 although a line was listed, because the new page put the cursor back on
  // row 3.
  SummaryLine(t.console, 32767);
  EXPECT_TRUE(CellsAre(t.console.screen(), 4, 1, Summary(" 32767"), kSummary));
  const std::vector<console::Tone>& tones = t.Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].frequency, 200);
  EXPECT_EQ(tones[0].length, 32u);
  EXPECT_EQ(tones[1].frequency, 2000);
  EXPECT_EQ(tones[1].length, 64u);  // two ticks
}

TEST(SummaryLine, KeyWaitEndsTheProgramOnABreak) {
  testing::TestConsole t;
  DrawFirstPage(t.console);
  t.device.BreakAtNextWait();
  EXPECT_THROW(SummaryLine(t.console, 0), console::ProgramEnd);
  // The line was written before the wait.
  EXPECT_TRUE(CellsAre(t.console.screen(), 4, 1, Summary(" 0"), kSummary));
}

}  // namespace
}  // namespace mirelka::lookup
