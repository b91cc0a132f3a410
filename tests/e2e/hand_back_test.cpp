// The hand-back to the shell on every way out: the last screen stays on display, and what
// the shell writes next starts at column 1 of a line of its own, in the terminal's default
// colours, below the 80x25 screen (after a line end that scrolls it up by one row where
// the terminal is only 25 rows tall), never inside the program's text.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/e2e_gazetteers.hpp"
#include "tests/support/pty_harness.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::testing {
namespace {

// What a shell does after the program: its prompt, a command typed and echoed, the Enter,
// and the next prompt.
constexpr std::string_view kShell = "$ ls\r\nfile\r\n$ ";

struct WayOut {
  const char* name;
  std::vector<std::string> args;
  bool many_lines;       // a gazetteer of several pages
  bool no_gazetteer;     // run where there is no GEO.###
  std::string wait_for;  // shown before the way out is taken
  std::string keys;      // then typed
  int signal;            // or sent (0: none)
};

// The program's rows as the terminal showed them when it ended, shifted up by the rows
// the shell's output scrolled away, are all still there; the shell's text starts at
// column 1 of the first row below them, in default colours.
// `lines_below`: lines of the program's own below the screen (the failure's reason).
void ExpectShellBelowTheScreen(const std::string& output, int rows, int columns,
                               int lines_below = 0) {
  VtReplay end(rows, columns);
  end.Feed(output);
  ASSERT_TRUE(end.StrayBytes().empty()) << end.StrayBytes().front();
  EXPECT_EQ(end.CursorColumn(), 1);
  EXPECT_FALSE(end.PendingWrap());
  const int first_free = end.CursorRow();
  if (rows > 25) {
    EXPECT_EQ(first_free, 26 + lines_below);
  }
  // Nothing of the program's on the row the shell gets, nor after it.
  for (int row = first_free; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      ASSERT_EQ(end.At(row, column), (VtCell{U' ', -1, -1}))
          << "row " << row << " column " << column;
    }
  }

  VtReplay after = end;
  after.Feed(kShell);
  const int scrolled = after.Scrolls() - end.Scrolls();
  for (int row = 1 + scrolled; row < first_free; ++row) {
    for (int column = 1; column <= columns; ++column) {
      ASSERT_EQ(after.At(row - scrolled, column), end.At(row, column))
          << "the shell overwrote row " << row << " column " << column;
    }
  }
  const int prompt_row = first_free - scrolled;
  EXPECT_EQ(after.RowText(prompt_row).substr(0, 4), "$ ls") << after.RowText(prompt_row);
  EXPECT_EQ(after.At(prompt_row, 1).fg, -1);
  EXPECT_EQ(after.At(prompt_row, 1).bg, -1);
}

class HandBack : public ::testing::TestWithParam<int> {};

TEST_P(HandBack, ShellStartsOnAFreshLineBelowTheScreen) {
  const int rows = GetParam();
  const WayOut ways[] = {
      {"normal end", {"Bonn"}, false, false, "SUCHE BEENDET", "x", 0},
      {"Ctrl+\\ at the page-full prompt", {"Bonn"}, true, false, "TASTE", "\x1c", 0},
      {"Ctrl+\\ in the prompt window", {}, false, false, "ORT:", "bo\x1c", 0},
      {"failure report", {"Bonn"}, false, true, "", "", 0},
      {"break signal", {"Bonn"}, true, false, "TASTE", "", SIGTERM},
      {"fatal signal", {"Bonn"}, true, false, "TASTE", "", SIGUSR1},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    TempDir dir;
    if (!way.no_gazetteer) {
      dir.WriteFile("GEO.###",
                    way.many_lines ? TwentyFiveBonns() : "Aachen\r\nBonn\r\nBonn-Beuel\r\n");
    }
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = way.args;
    options.cwd = dir.path();
    options.rows = rows;
    PtyProcess program(options);
    if (!way.wait_for.empty()) {
      ASSERT_TRUE(program.WaitForOutput(way.wait_for)) << program.Output();
    }
    if (!way.keys.empty()) program.Send(way.keys);
    if (way.signal != 0) program.Signal(way.signal);
    ASSERT_TRUE(program.WaitExit().has_value());
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
    std::string output = program.Output();
    if (way.no_gazetteer) {
      // Below the screen, where the shell's prompt would start, one line with the reason,
      // which the terminal's own line end (CR LF) closes.
      constexpr std::string_view kReason =
          "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current directory)\r\n";
      ASSERT_TRUE(output.ends_with(kReason)) << output;
      output.replace(output.size() - 2, 2,
                     "\x1b"
                     "E");  // the same move, for the replay
    }
    ExpectShellBelowTheScreen(output, rows, 80, way.no_gazetteer ? 1 : 0);
    VtReplay end(rows);
    end.Feed(program.Output());
    EXPECT_TRUE(end.CursorVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalHeights, HandBack, ::testing::Values(25, 40));

TEST(HandBackUnpainted, AfterTheResizeMessageTheShellStartsOnTheNextLine) {
  TempDir dir;
  dir.WriteFile("GEO.###", "Bonn\r\n");
  PtyOptions options;
  options.binary = MIRELKA_BINARY;
  options.args = {"Bonn"};
  options.cwd = dir.path();
  options.columns = 60;
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("(jetzt 60x25)."));
  program.Send("\x1c");
  ASSERT_TRUE(program.WaitExit().has_value());
  VtReplay end(25, 80);  // the replay needs 80 columns; the message wraps at 60 on the pty
  end.Feed(program.Output());
  EXPECT_EQ(end.CursorColumn(), 1);
  EXPECT_NE(end.RowText(end.CursorRow() - 1).find("das Programm."), std::string::npos)
      << end.RowText(end.CursorRow() - 1);
}

}  // namespace
}  // namespace mirelka::testing
