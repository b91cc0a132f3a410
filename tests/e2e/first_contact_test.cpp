// A terminal as it comes: the start-up questions cost no wait where the terminal answers
// the device attributes, its answers choose the exact colours, a flood of keys typed meanwhile
// takes no memory, and TERM=dumb gets plain lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_harness.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::testing {
namespace {

constexpr std::string_view kDeviceAttributes = "\x1b[?1;2c";

// AddressSanitizer's shadow memory and quarantine dwarf the program's own: there the
// flood is run, but its memory not measured.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

class FirstContact : public ::testing::Test {
 protected:
  void SetUp() override { dir_.WriteFile("GEO.###", "Aachen\r\nBonn\r\nBonn-Beuel\r\n"); }

  PtyOptions Options(std::vector<std::string> args, std::vector<std::string> env) const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = std::move(args);
    options.cwd = dir_.path();
    env.push_back("PATH=/usr/bin:/bin");
    options.env = std::move(env);
    return options;
  }

  TempDir dir_;
};

// The largest part of the program's memory so far, in KiB.
long PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(FirstContact, TheDeviceAttributesAloneEndTheStartupWait) {
  // The questions end with CSI c; a terminal that answers that alone (and none of the
  // others) is waited for no longer than its answer takes, not the 200 ms that a
  // terminal answering nothing costs. The best of three runs, on a busy machine.
  std::chrono::steady_clock::duration best = std::chrono::hours(1);
  for (int run = 0; run < 3; ++run) {
    PtyProcess program(Options({"Bonn"}, {"LC_ALL=C.UTF-8", "TERM=xterm"}));
    ASSERT_TRUE(program.WaitForOutput("\x1b[c")) << program.Output();
    const auto asked = std::chrono::steady_clock::now();
    program.Send(kDeviceAttributes);
    ASSERT_TRUE(program.WaitForOutput("MIRELKA")) << program.Output();
    best = std::min(best, std::chrono::steady_clock::now() - asked);
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET"));
    program.Send("x");
    EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  }
  EXPECT_LT(best, std::chrono::milliseconds(150));
}

TEST_F(FirstContact, TheTerminalsAnswersChooseTheExactColours) {
  const std::string status_report = "\x1bP1$r0;48:2::1:2:3m\x1b\\";
  const std::string capability = "\x1bP1+r524742=382F382F38\x1b\\";
  const struct {
    const char* name;
    std::vector<std::string> env;
    std::string answers;  // before the device attributes
    bool asked;           // the colour questions were sent
    const char* ground;   // the light grey ground's SGR
  } cases[] = {
      {"xterm's status report", {"TERM=xterm"}, status_report, true, "48;2;170;170;170"},
      {"XTGETTCAP RGB", {"TERM=xterm-256color"}, capability, true, "48;2;170;170;170"},
      {"no answer: TERM's mode", {"TERM=xterm-256color"}, "", true, "48;5;248"},
      {"no answer: 16 colours", {"TERM=xterm"}, "", true, ";47m"},
      {"TERM ending in -direct", {"TERM=xterm-direct"}, "", false, "48;2;170;170;170"},
      {"NO_COLOR first", {"TERM=xterm", "NO_COLOR=1"}, status_report, false, "\x1b[0m\x1b[2J"},
      {"the setting first", {"TERM=xterm", "MIRELKA_COLOURS=16"}, status_report, false, ";47m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = c.env;
    env.push_back("LC_ALL=C.UTF-8");
    PtyProcess program(Options({"Bonn"}, env));
    ASSERT_TRUE(program.WaitForOutput("\x1b[c")) << program.Output();
    EXPECT_EQ(program.Output().find("\x1bP$qm") != std::string::npos, c.asked);
    program.Send(c.answers + std::string(kDeviceAttributes));
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
    EXPECT_NE(program.Output().find(c.ground), std::string::npos) << program.Output();
    program.Send("x");
    EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
    // No answer reached the screen.
    VtReplay screen;
    screen.Feed(program.Output());
    EXPECT_EQ(screen.StrayBytes(), std::vector<std::string>{});
    EXPECT_NE(screen.RowText(3).find("     Bonn"), std::string::npos);
  }
}

TEST_F(FirstContact, AFloodOfKeysDuringTheStartTakesNoMemory) {
  // 8 MB of keys typed into the start-up wait (the terminal answers nothing) and the
  // prompt after it: a few KiB are kept, the rest is read and dropped.
  PtyProcess program(Options({}, {"LC_ALL=C.UTF-8", "TERM=xterm"}));
  ASSERT_TRUE(program.WaitForOutput("\x1b[c")) << program.Output();
  const std::string chunk(64 * 1024, 'a');
  for (int i = 0; i < 128; ++i) program.Send(chunk);
  ASSERT_TRUE(program.WaitForOutput(std::string(40, 'a'))) << program.Output();
  // Everything sent has been read once a key typed after it arrives.
  program.Send("\x1b");  // Esc at the prompt erases the typing
  ASSERT_TRUE(program.WaitForOutput("\x1b[3;23H")) << program.Output();
  const long peak = PeakKib(program.pid());
  EXPECT_GT(peak, 0);
  if (kMemoryMeasured) {
    EXPECT_LT(peak, 16 * 1024) << "KiB";
  }
  program.Send("\x1c");
  EXPECT_EQ(program.WaitExit(std::chrono::seconds(20)), std::optional<int>(0));
}

TEST_F(FirstContact, TermDumbGetsPlainLines) {
  PtyProcess program(Options({"bonn"}, {"LC_ALL=C.UTF-8", "TERM=dumb"}));
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  EXPECT_EQ(program.Output(), "Bonn\r\nBonn-Beuel\r\n");  // the terminal's own line ends
  EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()));

  // No prompt to ask for a search text: the message and status 2.
  PtyProcess asking(Options({}, {"LC_ALL=C.UTF-8", "TERM=dumb"}));
  EXPECT_EQ(asking.WaitExit(), std::optional<int>(2));
  EXPECT_NE(asking.Output().find("mirelka: no search text"), std::string::npos);
  EXPECT_EQ(asking.Output().find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace mirelka::testing
