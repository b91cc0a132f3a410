// The real program scanning a gazetteer on several threads: the same pages as on one, a
// break at a page-full prompt ends it cleanly, and while it waits for a key no thread
// spends any time.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/pty_harness.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::testing {
namespace {

// Some 3 MiB of place lines, twelve parts of the scan, with 30 matching lines spread out.
std::string SpreadGazetteer() {
  std::string bytes;
  int match = 0;
  for (int i = 0; bytes.size() < (3u << 20); ++i) {
    if (i % 2000 == 1234 && match < 30) {
      bytes +=
          "Quakenbr\x81"
          "ck " +
          std::to_string(++match) + "\r\n";
    } else {
      bytes += "Ort " + std::to_string(i) +
               " bei Hildesheim   52.15\xf8N   9.95\xf8"
               "E\r\n";
    }
  }
  return bytes;
}

// User plus system time of the process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

class ParallelScan : public ::testing::Test {
 protected:
  ParallelScan() { dir_.WriteFile("GEO.###", SpreadGazetteer()); }

  PtyOptions Options(const char* threads) const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"quakenbr"};
    options.cwd = dir_.path();
    options.env.push_back(std::string("MIRELKA_THREADS=") + threads);
    return options;
  }

  TempDir dir_;
};

TEST_F(ParallelScan, SamePagesOnOneThreadAndOnFour) {
  std::string pages[2];
  for (int run = 0; run < 2; ++run) {
    PtyProcess program(Options(run == 0 ? "1" : "4"));
    ASSERT_TRUE(program.WaitForOutput("TASTE")) << program.Output();
    VtReplay first(25);
    first.Feed(program.Output());
    const std::size_t page = program.Output().size();
    program.Send("x");
    ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET", page)) << program.Output();
    VtReplay second(25);
    second.Feed(program.Output());
    for (int row = 1; row <= 25; ++row) pages[run] += first.RowText(row) + "\n";
    for (int row = 1; row <= 25; ++row) pages[run] += second.RowText(row) + "\n";
    program.Send("x");
    EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  }
  EXPECT_NE(pages[0].find("Quakenbr\xc3\xbc"
                          "ck 19 "),
            std::string::npos)
      << pages[0];
  EXPECT_NE(pages[0].find("30 ZUORDNUNG(EN)"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[1], pages[0]);
}

TEST_F(ParallelScan, WaitingForAKeyTakesNoTimeAndABreakEndsCleanly) {
  PtyProcess program(Options("4"));
  ASSERT_TRUE(program.WaitForOutput("TASTE")) << program.Output();
  // The workers have filled their buffers and wait; so does the program.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = CpuTicks(program.pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LE(CpuTicks(program.pid()) - before, 1);
  program.Send("\x1c");  // Ctrl+\: the break key
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
      << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
}

}  // namespace
}  // namespace mirelka::testing
