// A gazetteer that keeps the program waiting (a FIFO without a writer or with a silent
// one) never holds the keyboard: the break key and a hang-up still end the program, and
// the program's own terminal is refused as the gazetteer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

using namespace std::chrono_literals;

// Long enough for the program to be waiting on the file; it only matters that it is.
constexpr auto kSettle = 100ms;

class WaitingGazetteer : public ::testing::Test {
 protected:
  std::string Gazetteer() const { return dir_.path() + "/GEO.###"; }

  void MakeFifo() const { ASSERT_EQ(mkfifo(Gazetteer().c_str(), 0600), 0); }

  // A writer that holds the FIFO open and writes nothing (read and write: the open does
  // not wait for a reader).
  int HoldWriter() const { return open(Gazetteer().c_str(), O_RDWR | O_CLOEXEC); }

  PtyOptions Options() const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"Bonn"};
    options.cwd = dir_.path();
    return options;
  }

  static void ExpectSettingsBack(const PtyProcess& program) {
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
  }

  TempDir dir_;
};

TEST_F(WaitingGazetteer, BreakKeyTwiceEndsTheWait) {
  const struct {
    const char* name;
    bool writer;
    bool one_chunk;  // both breaks arrive in one read
  } cases[] = {
      {"no writer", false, false},
      {"silent writer", true, false},
      {"no writer, both breaks at once", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFifo();
    const int writer = c.writer ? HoldWriter() : -1;
    {
      PtyProcess program(Options());
      ASSERT_TRUE(program.WaitForOutput("MIRELKA")) << program.Output();
      std::this_thread::sleep_for(kSettle);
      if (c.one_chunk) {
        program.Send("\x1c\x1c");
      } else {
        program.Send("\x1c");
        std::this_thread::sleep_for(kSettle);
        // One break is taken at the next text write or key wait, and none comes yet.
        EXPECT_FALSE(program.WaitExit(kSettle).has_value());
        program.Send("\x1c");
      }
      EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
      ExpectSettingsBack(program);
    }
    if (writer >= 0) close(writer);
    std::filesystem::remove(Gazetteer());
  }
}

TEST_F(WaitingGazetteer, OneBreakIsTakenAtTheNextTextWrite) {
  MakeFifo();
  const int writer = HoldWriter();
  ASSERT_GE(writer, 0);
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("MIRELKA"));
  std::this_thread::sleep_for(kSettle);
  program.Send("\x1c");
  std::this_thread::sleep_for(kSettle);
  // A matching line comes: it is about to be written, and the break ends the run there.
  const std::string line = "Bonn\r\n";
  ASSERT_EQ(write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  ExpectSettingsBack(program);
  EXPECT_EQ(program.Output().find("     Bonn"), std::string::npos) << program.Output();
  close(writer);
}

TEST_F(WaitingGazetteer, FifoDataIsListedAndKeysTypedMeanwhileAreKept) {
  MakeFifo();
  const int writer = HoldWriter();
  ASSERT_GE(writer, 0);
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("MIRELKA"));
  std::this_thread::sleep_for(kSettle);
  program.Send("x");  // for the key wait after the summary
  std::string lines;
  for (int i = 0; i < 3; ++i) lines += "Bonn " + std::to_string(i) + "\r\n";
  ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(program.WaitForOutput("Bonn 2")) << program.Output();
  close(writer);  // the end of the data
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  EXPECT_NE(program.Output().find("3 ZUORDNUNG(EN)"), std::string::npos) << program.Output();
  ExpectSettingsBack(program);
}

TEST_F(WaitingGazetteer, HangUpEndsTheWaitAtOnce) {
  const struct {
    const char* name;
    bool close_terminal;  // the terminal goes away; otherwise only SIGHUP is sent
  } cases[] = {{"SIGHUP", false}, {"terminal closed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFifo();
    const int writer = HoldWriter();
    {
      PtyProcess program(Options());
      ASSERT_TRUE(program.WaitForOutput("MIRELKA"));
      std::this_thread::sleep_for(kSettle);
      if (c.close_terminal) {
        program.HangUp();
      } else {
        program.Signal(SIGHUP);
      }
      // No second signal: the one hang-up ends the program, by that signal.
      EXPECT_EQ(program.WaitExit(), std::optional<int>(128 + SIGHUP));
      if (!c.close_terminal) ExpectSettingsBack(program);
    }
    close(writer);
    std::filesystem::remove(Gazetteer());
  }
}

TEST_F(WaitingGazetteer, OwnTerminalIsRefusedWithFailure70) {
  for (const bool by_path : {false, true}) {
    SCOPED_TRACE(by_path ? "by its path" : "/dev/tty");
    PtyOptions options = Options();
    // The program's terminal is opened below; its path is known only once it exists, so
    // the link is made through the shell that starts the program on it.
    options.binary = "/bin/sh";
    options.args = {"-c", std::string("ln -sf ") + (by_path ? "\"$(tty)\"" : "/dev/tty") +
                              " GEO.### && exec " + MIRELKA_BINARY + " Bonn"};
    PtyProcess program(options);
    EXPECT_EQ(program.WaitExit(), std::optional<int>(70)) << program.Output();
    EXPECT_NE(program.Output().find("Error 70 at pgm-ctr:"), std::string::npos) << program.Output();
    ExpectSettingsBack(program);
    std::filesystem::remove(Gazetteer());
  }
}

}  // namespace
}  // namespace mirelka::testing
