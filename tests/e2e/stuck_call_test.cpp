// A program stuck in a call that does not come back still ends on a second break signal,
// with the terminal given back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

using namespace std::chrono_literals;

TEST(StuckCall, SecondBreakSignalEndsAProgramWaitingForAPipeWriter) {
  TempDir dir;
  // Opening a pipe for reading waits for a writer, which never comes.
  ASSERT_EQ(mkfifo((dir.path() + "/GEO.###").c_str(), 0600), 0);
  PtyOptions options;
  options.binary = MIRELKA_BINARY;
  options.args = {"Bonn"};
  options.cwd = dir.path();
  PtyProcess program(options);
  // The listing screen is shown before the open that waits.
  ASSERT_TRUE(program.WaitForOutput("MIRELKA")) << program.Output();
  std::optional<int> status;
  for (int i = 0; i < 50 && !status; ++i) {
    program.Signal(SIGTERM);
    status = program.WaitExit(100ms);
  }
  EXPECT_EQ(status, std::optional<int>(128 + SIGTERM));
  EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
      << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
}

}  // namespace
}  // namespace mirelka::testing
