// The real program on a pseudo-terminal: it paints, takes keys, answers signals and a too
// small window, and leaves the terminal's settings as it found them on every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/e2e_gazetteers.hpp"
#include "tests/support/pty_harness.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::testing {
namespace {

constexpr std::string_view kSummary = "2 ZUORDNUNG(EN) \xe2\x96\xa0 SUCHE BEENDET";
constexpr std::string_view kFailureReport = "Error 53 at pgm-ctr: 4609";  // GEO.### missing

// The row of the replayed screen holding `text`, 0 when none does.
int RowHolding(const VtReplay& screen, std::string_view text, int rows = 25) {
  for (int row = 1; row <= rows; ++row) {
    if (screen.RowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

VtReplay Replayed(const std::string& output, int rows = 25) {
  VtReplay screen(rows);
  screen.Feed(output);
  return screen;
}

class TerminalEndToEnd : public ::testing::Test {
 protected:
  TerminalEndToEnd() {
    dir_.WriteFile("GEO.###", "Aachen\r\nBonn\r\nK\x94ln\r\nBonn-Beuel\r\nZwickau\r\n");
  }

  // A gazetteer of 25 matching lines: more than a page, so the page-full prompt comes.
  void WriteTwentyFiveBonns() { dir_.WriteFile("GEO.###", TwentyFiveBonns()); }

  PtyOptions Options(std::vector<std::string> args = {"Bonn"}) const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = std::move(args);
    options.cwd = dir_.path();
    return options;
  }

  // The program ran to its end with `status` and gave the terminal back as it was.
  static void ExpectCleanEnd(PtyProcess& program, int status) {
    EXPECT_EQ(program.WaitExit(), std::optional<int>(status));
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
  }

  TempDir dir_;
};

TEST_F(TerminalEndToEnd, PaintsTheListingAndEndsOnAKey) {
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  program.Send("x");
  ExpectCleanEnd(program, 0);
  const VtReplay screen = Replayed(program.Output());
  EXPECT_NE(RowHolding(screen, kSummary), 0) << program.Output();
  EXPECT_EQ(screen.RowText(3).substr(0, 9), "     Bonn") << screen.RowText(3);
  EXPECT_TRUE(screen.CursorVisible());  // nobody said it was hidden before
  EXPECT_TRUE(screen.StrayBytes().empty());
}

// The break key ends quietly with status 0; a break signal ends the same way and then by
// the signal itself, so that its sender sees it (128 + its number).
TEST_F(TerminalEndToEnd, BreakSignalOrKeyAtAKeyWaitEndsQuietly) {
  const struct {
    const char* name;
    int signal;  // 0: the break key instead
  } cases[] = {{"SIGTERM", SIGTERM},
               {"SIGINT", SIGINT},
               {"SIGHUP", SIGHUP},
               {"SIGQUIT", SIGQUIT},
               {"Ctrl+\\", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyProcess program(Options());
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET"));
    if (c.signal != 0) {
      program.Signal(c.signal);
    } else {
      program.Send("\x1c");
    }
    ExpectCleanEnd(program, c.signal != 0 ? 128 + c.signal : 0);
  }
}

TEST_F(TerminalEndToEnd, CtrlCIsAKeyAndALoneEscTooAfterItsTimeout) {
  WriteTwentyFiveBonns();
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("TASTE"));
  // Ctrl+C goes on past the page-full prompt like any key: no signal in raw mode.
  const std::size_t page = program.Output().size();
  program.Send("\x03");
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET", page)) << program.Output();
  EXPECT_NE(RowHolding(Replayed(program.Output()), "25 ZUORDNUNG(EN)"), 0);
  // Esc with nothing after it is the Esc key once its timeout has run out.
  program.Send("\x1b");
  ExpectCleanEnd(program, 0);
}

TEST_F(TerminalEndToEnd, BreakSignalIgnoredByTheStarterStaysIgnored) {
  WriteTwentyFiveBonns();
  // As nohup starts a program: SIGHUP ignored, which the program inherits.
  PtyOptions options = Options();
  options.ignored_signals = {SIGHUP};
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("TASTE"));
  program.Signal(SIGHUP);
  // Had the signal counted as a break, the next page's first text would end the run.
  program.Send("x");
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  program.Send("x");
  ExpectCleanEnd(program, 0);
}

// A supervisor's timeout: the program ends by the signal it sends, so timeout reports
// its own 124; also when timeout runs it in a process group of its own, away from the
// terminal's foreground (no job control: sh -c), where taking over the terminal stops
// the program until timeout's continue.
TEST_F(TerminalEndToEnd, TimeoutEndsItWithTheTerminalGivenBack) {
  const std::string command = std::string("/usr/bin/timeout -s TERM 1 ") + MIRELKA_BINARY + " Bonn";
  const std::vector<std::string> cases[] = {
      {"-s", "TERM", "1", MIRELKA_BINARY, "Bonn"},
      {"-c", command},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front());
    PtyOptions options = Options(args);
    options.binary = args.size() == 2 ? "/bin/sh" : "/usr/bin/timeout";
    PtyProcess program(options);
    ExpectCleanEnd(program, 124);
  }
}

TEST_F(TerminalEndToEnd, ContinueAndResizeAtAKeyWaitRepaint) {
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET"));
  program.Signal(SIGSTOP);
  program.SetSettings(program.SettingsBefore());  // the shell takes the terminal back
  const std::size_t stopped = program.Output().size();
  program.Signal(SIGCONT);
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET", stopped)) << program.Output();
  const termios now = program.SettingsNow();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_NE(now.c_iflag & BRKINT, 0u);
  // A bigger window while the program waits for a key: everything is painted again.
  const std::size_t resized = program.Output().size();
  program.Resize(30, 100);
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET", resized));
  program.Send("x");
  ExpectCleanEnd(program, 0);
}

TEST_F(TerminalEndToEnd, CrashGivesTheTerminalBack) {
  // SIGUSR1 stands for the signals that end a process without being faults.
  for (const int number : {SIGSEGV, SIGBUS, SIGABRT, SIGUSR1}) {
    SCOPED_TRACE(number);
    PtyProcess program(Options());
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET"));
    program.Signal(number);
    ExpectCleanEnd(program, 128 + number);
    EXPECT_TRUE(Replayed(program.Output()).CursorVisible());
  }
}

TEST_F(TerminalEndToEnd, FailureReportStaysOnTheScreen) {
  TempDir empty;
  PtyOptions options = Options();
  options.cwd = empty.path();
  PtyProcess program(options);
  ExpectCleanEnd(program, 53);
  const VtReplay screen = Replayed(program.Output());
  const int row = RowHolding(screen, kFailureReport);
  // Row 4, below the cursor; the end's line end below the screen and the line with the
  // reason after it have scrolled this terminal of 25 rows up by two.
  EXPECT_EQ(screen.Scrolls(), 2);
  EXPECT_EQ(row, 2) << program.Output();
  EXPECT_EQ(RowHolding(screen,
                       "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current "
                       "directory)"),
            24)
      << program.Output();
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(TerminalEndToEnd, OverLongSearchTextIsReportedBeforeAnySearch) {
  PtyProcess program(Options({std::string(8175, 'a')}));
  ExpectCleanEnd(program, 15);
  const VtReplay screen = Replayed(program.Output());
  EXPECT_NE(RowHolding(screen, "Error 15 at pgm-ctr: 4624"), 0) << program.Output();
  EXPECT_EQ(RowHolding(screen, "MIRELKA"), 0);  // no listing screen
}

TEST_F(TerminalEndToEnd, StartupAnswersAndTypedAheadKeys) {
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("\x1b[6n"));
  // The cursor was hidden before; a key typed before the answers ends the program at its
  // first key wait, and the answers themselves are no keys.
  program.Send("q\x1b[?25;2$y\x1b[12;40R");
  ExpectCleanEnd(program, 0);
  const VtReplay screen = Replayed(program.Output());
  EXPECT_NE(RowHolding(screen, kSummary), 0) << program.Output();
  EXPECT_FALSE(screen.CursorVisible());
}

TEST_F(TerminalEndToEnd, CursorComesBackVisibleWhereTheTerminalDoesNotTell) {
  // As tmux 3.3a answers: the position, but not the cursor's visibility.
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("\x1b[6n"));
  program.Send("\x1b[12;40R");
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET"));
  program.Send("q");
  ExpectCleanEnd(program, 0);
  EXPECT_TRUE(Replayed(program.Output()).CursorVisible());
}

TEST_F(TerminalEndToEnd, EnterTypedBeforeRawModeStartsTheSearch) {
  // Typed while the terminal was still cooked: its ICRNL has already made the Enter an LF.
  PtyOptions options = Options({});
  options.typed_ahead = "bonn\r";
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  EXPECT_NE(RowHolding(Replayed(program.Output()), kSummary), 0) << program.Output();
  program.Send("x");
  ExpectCleanEnd(program, 0);
}

TEST_F(TerminalEndToEnd, LineFeedOtherwiseStaysCtrlJ) {
  // Typed ahead without an Enter; the rest comes in raw mode, where an LF is Ctrl+J and
  // becomes part of the search text, which then matches nothing.
  PtyOptions options = Options({});
  options.typed_ahead = "bo";
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("\x1b[6n"));  // asked only once raw mode is on
  program.Send("nn\n\r");
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  EXPECT_NE(RowHolding(Replayed(program.Output()), " 0 ZUORDNUNG(EN)"), 0) << program.Output();
  program.Send("x");
  ExpectCleanEnd(program, 0);

  // Keys from a file are bytes as they stand: no Enter, so the key input just runs out.
  dir_.WriteFile("keys", "bonn\n");
  PtyOptions from_file = Options({});
  from_file.stdin_path = dir_.path() + "/keys";
  PtyProcess keyed(from_file);
  ExpectCleanEnd(keyed, 0);
  EXPECT_EQ(keyed.Output().find("ZUORDNUNG"), std::string::npos);
}

TEST_F(TerminalEndToEnd, Utf8KeysAreUnderstoodWithoutAUtf8Locale) {
  PtyOptions options = Options({});
  options.env = {"LC_ALL=C", "TERM=xterm", "PATH=/usr/bin:/bin"};
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("\x1b[6n"));
  program.Send("k\xc3\xb6ln\r");  // from a UTF-8 terminal: o umlaut is C3 B6
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  EXPECT_NE(RowHolding(Replayed(program.Output()), " 1 ZUORDNUNG(EN)"), 0) << program.Output();
  program.Send("x");
  ExpectCleanEnd(program, 0);
}

TEST_F(TerminalEndToEnd, SmallWindowWaitsForAResize) {
  PtyOptions options = Options();
  options.columns = 79;
  PtyProcess program(options);
  ASSERT_TRUE(
      program.WaitForOutput("mindestens 80x24 Zeichen (jetzt 79x25). Strg+\\ beendet das "
                            "Programm."))
      << program.Output();
  ASSERT_TRUE(program.WaitForOutput("\x1b[8;25;80t"));
  const std::size_t before_resize = program.Output().size();
  // Still too small: told again, nothing painted.
  program.Resize(23, 100);
  ASSERT_TRUE(program.WaitForOutput("(jetzt 100x23)", before_resize));
  const std::size_t fitting = program.Output().size();
  program.Send("x");  // typed while waiting: kept for the key wait after the summary
  program.Resize(25, 80);
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET", fitting)) << program.Output();
  EXPECT_EQ(program.Output().find("SUCHE BEENDET"),
            program.Output().find("SUCHE BEENDET", fitting));
  const VtReplay screen = Replayed(program.Output());
  EXPECT_NE(RowHolding(screen, kSummary), 0);
  EXPECT_EQ(RowHolding(screen, "mindestens"), 0);  // the repaint covered the message
  ExpectCleanEnd(program, 0);
}

// A window of 24 rows, the common default: asked once for 25; where it stays, the screen
// is shown without its title bar, every row one up, and the end comes below it.
TEST_F(TerminalEndToEnd, TwentyFourRowsShowTheScreenWithoutItsFirstRow) {
  for (const int columns : {80, 100}) {
    SCOPED_TRACE(columns);
    PtyOptions options = Options({});
    options.rows = 24;
    options.columns = columns;
    PtyProcess program(options);
    ASSERT_TRUE(program.WaitForOutput("ORT:")) << program.Output();
    program.Send("bonn\r");
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
    program.Send("x");
    ExpectCleanEnd(program, 0);
    const std::string& out = program.Output();
    // A wider window keeps its columns.
    EXPECT_NE(out.find(columns == 80 ? "\x1b[8;25;80t" : "\x1b[8;25t"), std::string::npos);
    VtReplay screen(24, 80);
    screen.Feed(out);
    EXPECT_EQ(screen.StrayBytes(), std::vector<std::string>{});
    // The end's line end from row 24 scrolled the screen up by one more.
    EXPECT_EQ(screen.Scrolls(), 1);
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(RowHolding(screen, "Bonn", 24), 1);  // listing row 3, shown on row 2
    EXPECT_EQ(RowHolding(screen, " Suche im Ortsverzeichnis", 24), 23);
    EXPECT_EQ(RowHolding(screen, "MIRELKA", 24), 0);
    EXPECT_EQ(out.find("MIRELKA"), std::string::npos);
  }
}

TEST_F(TerminalEndToEnd, TwentyFourRowsKeepThePromptWindowAndCursorInPlace) {
  PtyOptions options = Options({});
  options.rows = 24;
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("ORT:")) << program.Output();
  program.Send("bo");
  ASSERT_TRUE(program.WaitForOutput("bo")) << program.Output();
  VtReplay screen(24, 80);
  screen.Feed(program.Output());
  // The window's row 3 on the terminal's row 2, the cursor after the typing.
  EXPECT_NE(screen.RowText(2).find("ORT: bo"), std::string::npos) << screen.RowText(2);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 25);
  // A resize to 25 rows shows the whole screen; back to 24, one row up again.
  program.Resize(25, 80);
  ASSERT_TRUE(program.WaitForOutput("MIRELKA")) << program.Output();
  const std::size_t at_25 = program.Output().size();
  program.Resize(24, 80);
  ASSERT_TRUE(program.WaitForOutput("\x1b[2J", at_25));
  program.Send("\x1c");
  ExpectCleanEnd(program, 0);
}

// Below 80x24 the message says what is needed and how to end; Ctrl+\ ends there.
TEST_F(TerminalEndToEnd, TooSmallWindowEndsOnCtrlBackslash) {
  for (const auto& [rows, columns] : {std::pair{24, 79}, std::pair{23, 80}}) {
    PtyOptions options = Options();
    options.rows = rows;
    options.columns = columns;
    PtyProcess program(options);
    ASSERT_TRUE(program.WaitForOutput("Strg+\\ beendet das Programm.")) << program.Output();
    program.Send("q\x1b");  // other keys turn nothing
    program.Send("\x1c");
    ExpectCleanEnd(program, 0);
  }
}

TEST_F(TerminalEndToEnd, BreakWhileWaitingForABiggerWindow) {
  PtyOptions options = Options();
  options.columns = 60;
  PtyProcess program(options);
  ASSERT_TRUE(program.WaitForOutput("(jetzt 60x25)"));
  program.Signal(SIGTERM);
  ExpectCleanEnd(program, 128 + SIGTERM);
}

TEST_F(TerminalEndToEnd, WithoutUtf8TheLookAlikesAreWritten) {
  const struct {
    const char* locale;
    bool utf8;
  } cases[] = {
      {"LC_ALL=C", false},
      // Named but not installed: the name still tells what the terminal speaks.
      {"LC_ALL=zz_ZZ.UTF-8", true},
      {"LC_ALL=zz_ZZ.ISO-8859-1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    PtyOptions options = Options();
    options.env = {c.locale, "TERM=xterm", "PATH=/usr/bin:/bin"};
    options.stdin_path = "/dev/null";  // no keys: the end of the input ends it
    PtyProcess program(options);
    ExpectCleanEnd(program, 0);
    const std::string& bytes = program.Output();
    if (c.utf8) {
      EXPECT_NE(bytes.find(kSummary), std::string::npos) << bytes;
      continue;
    }
    EXPECT_NE(bytes.find("2 ZUORDNUNG(EN) # SUCHE BEENDET #"), std::string::npos) << bytes;
    for (const char ch : bytes) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << bytes;
  }
}

// In an 8-bit locale the argument is read in its code set, and the screen shows the code
// set's own letters where it has them (ü is 0xFC in Latin-1), look-alikes elsewhere.
TEST_F(TerminalEndToEnd, AnEightBitLocalesArgumentAndLetters) {
  dir_.WriteFile("GEO.###", "M\x81nchen\r\nMunster\r\n");
  PtyOptions options = Options({"m\xfcnchen"});
  options.env = {"LC_ALL=zz_ZZ.ISO-8859-1", "TERM=xterm", "PATH=/usr/bin:/bin"};
  options.stdin_path = "/dev/null";
  PtyProcess program(options);
  ExpectCleanEnd(program, 0);
  const std::string& bytes = program.Output();
  EXPECT_NE(bytes.find("M\xfcnchen"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("1 ZUORDNUNG(EN) # SUCHE BEENDET #"), std::string::npos) << bytes;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    ASSERT_TRUE(byte < 0x80 || byte >= 0xA0) << "a C1 control in " << bytes;
  }
}

TEST_F(TerminalEndToEnd, KeysFromAFileAnswerTheKeyWaitsUntilTheyRunOut) {
  WriteTwentyFiveBonns();
  dir_.WriteFile("keys", "x");  // past the page-full prompt; the summary's wait ends it
  PtyOptions options = Options();
  options.stdin_path = dir_.path() + "/keys";
  PtyProcess program(options);
  ExpectCleanEnd(program, 0);
  EXPECT_NE(RowHolding(Replayed(program.Output()), "25 ZUORDNUNG(EN)"), 0) << program.Output();
}

TEST_F(TerminalEndToEnd, ClosedStandardInputEndsAtTheFirstKeyWait) {
  PtyOptions options = Options();
  options.stdin_closed = true;
  PtyProcess program(options);
  ExpectCleanEnd(program, 0);
  EXPECT_NE(RowHolding(Replayed(program.Output()), kSummary), 0) << program.Output();
}

TEST_F(TerminalEndToEnd, ScreenOnTheTerminalWhileTheKeysComeFromAFile) {
  PtyOptions options = Options();
  options.stdin_path = "/dev/null";
  PtyProcess program(options);
  ExpectCleanEnd(program, 0);
  const VtReplay screen = Replayed(program.Output());
  EXPECT_NE(RowHolding(screen, kSummary), 0) << program.Output();
  EXPECT_TRUE(screen.CursorVisible());
}

}  // namespace
}  // namespace mirelka::testing
