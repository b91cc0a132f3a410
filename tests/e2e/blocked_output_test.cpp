// A terminal that stops taking output (a stalled connection, a frozen window): the program
// blocked in a write to it still ends on break signals and dies of a fatal signal, within
// moments, with the terminal's settings given back; nothing waits on the terminal for
// longer than a short deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

using namespace std::chrono_literals;

// Two pages of lines that fill their rows.
std::string ManyPages() {
  std::string bytes;
  for (int i = 0; i < 19 * 2; ++i) {
    bytes += "Bonn " + std::to_string(1000000 + i) +
             std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  return bytes;
}

TEST(BlockedOutput, SignalsEndAProgramThatTheTerminalHoldsUp) {
  TempDir dir;
  dir.WriteFile("GEO.###", ManyPages());
  const struct {
    const char* name;
    std::vector<int> signals;  // sent 100 ms apart
    int status;
  } cases[] = {
      {"two breaks", {SIGTERM, SIGTERM}, 128 + SIGTERM},
      {"one break", {SIGINT}, 128 + SIGINT},
      {"a fault sent as a signal", {SIGSEGV}, 128 + SIGSEGV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"bonn"};
    options.cwd = dir.path();
    PtyProcess program(options);
    // Each resize paints the whole screen again at the page-full prompt's key wait; the
    // output is never read, so the program soon blocks writing.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (int i = 0; !program.BlockedWriting() && std::chrono::steady_clock::now() < deadline; ++i) {
      program.Resize(25 + i % 2, 80 + i % 2);
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(program.BlockedWriting());
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(program.BlockedWriting());  // still: the terminal takes nothing

    const auto start = std::chrono::steady_clock::now();
    for (const int number : c.signals) {
      program.Signal(number);
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(program.WaitExitUnread(2s), std::optional<int>(c.status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
  }
}

// The end after a key, or after a failure, on a terminal that has stopped taking output:
// the end's writes wait only a moment, then the settings come back and the program ends.
TEST(BlockedOutput, TheEndDoesNotWaitOnTheTerminal) {
  const struct {
    const char* name;
    std::string gazetteer;
    const char* shown;  // the key wait before which the terminal stops taking output
    int status;
  } cases[] = {
      {"the summary's key wait", "Bonn\r\n", "SUCHE BEENDET", 0},
      {"a failure on the next page", ManyPages() + "Bonn" + std::string(9000, 'x') + "\r\n",
       "TASTE", 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.WriteFile("GEO.###", c.gazetteer);
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"bonn"};
    options.cwd = dir.path();
    PtyProcess program(options);
    ASSERT_TRUE(program.WaitForOutput(c.shown)) << program.Output();
    program.FillOutput();
    const auto start = std::chrono::steady_clock::now();
    program.Send(" ");
    EXPECT_EQ(program.WaitExitUnread(2s), std::optional<int>(c.status));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
  }
}

}  // namespace
}  // namespace mirelka::testing
