// Storms of break signals on a pseudo-terminal: thousands of one signal in bursts, during
// a scan, at the page-full prompt and in the prompt window. Whatever thread or moment
// they hit, the terminal's settings come back as found and the program dies by the
// signal it got. One run rarely shows a fault, so each case is run many times;
// MIRELKA_STORM_RUNS sets how many (the default keeps the suite short).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kDefaultRuns = 20;
constexpr int kBursts = 3;
constexpr int kPerBurst = 1000;

int Runs() {
  const char* value = std::getenv("MIRELKA_STORM_RUNS");
  const int runs = value != nullptr ? std::atoi(value) : 0;
  return runs > 0 ? runs : kDefaultRuns;
}

enum class Place { kScan, kPageFull, kPromptWindow };

struct StormCase {
  int signal;
  Place place;
};

std::string CaseText(const StormCase& c) {
  const char* signal = c.signal == SIGINT    ? "Sigint"
                       : c.signal == SIGTERM ? "Sigterm"
                       : c.signal == SIGHUP  ? "Sighup"
                                             : "Sigquit";
  const char* place = c.place == Place::kScan       ? "DuringAScan"
                      : c.place == Place::kPageFull ? "AtThePageFullPrompt"
                                                    : "InThePromptWindow";
  return std::string(signal) + place;
}

std::string CaseName(const ::testing::TestParamInfo<StormCase>& info) {
  return CaseText(info.param);
}

void PrintTo(const StormCase& c, std::ostream* out) { *out << CaseText(c); }

class SignalStorm : public ::testing::TestWithParam<StormCase> {
 protected:
  SignalStorm() {
    std::string lines;
    if (GetParam().place == Place::kScan) {
      // Long enough that the storm meets the scan: some megabytes without a match.
      const std::string filler(70, 'x');
      for (int i = 0; i < 300000; ++i) lines += filler + "\r\n";
    }
    for (int i = 0; i < 25; ++i) lines += "Bonn " + std::to_string(i) + "\r\n";
    dir_.WriteFile("GEO.###", lines);
  }

  PtyOptions Options() const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    if (GetParam().place != Place::kPromptWindow) options.args = {"Bonn"};
    options.cwd = dir_.path();
    return options;
  }

  // What the screen shows once the program is where the storm should meet it.
  std::string_view Landmark() const {
    switch (GetParam().place) {
      case Place::kScan:
        return "MIRELKA";  // the listing screen, shown before the file is read
      case Place::kPageFull:
        return "TASTE";
      case Place::kPromptWindow:
        return "ORT:";
    }
    return {};
  }

  TempDir dir_;
};

TEST_P(SignalStorm, TerminalComesBackAndTheSignalIsTheCause) {
  const int runs = Runs();
  int raw_left = 0;
  int wrong_status = 0;
  for (int run = 0; run < runs; ++run) {
    PtyProcess program(Options());
    ASSERT_TRUE(program.WaitForOutput(Landmark())) << "run " << run << ": " << program.Output();
    for (int burst = 0; burst < kBursts; ++burst) {
      program.SignalBurst(GetParam().signal, kPerBurst);
      std::this_thread::sleep_for(1ms);
    }
    const std::optional<int> status = program.WaitExit(10s);
    ASSERT_TRUE(status.has_value()) << "run " << run << " did not end";
    if (!SameSettings(program.SettingsBefore(), program.SettingsNow())) {
      ++raw_left;
      ADD_FAILURE() << "run " << run << ": terminal left changed: "
                    << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
    }
    if (*status != 128 + GetParam().signal) {
      ++wrong_status;
      ADD_FAILURE() << "run " << run << ": status " << *status;
    }
  }
  RecordProperty("runs", runs);
  RecordProperty("terminal_left_changed", raw_left);
  RecordProperty("wrong_status", wrong_status);
  std::printf("%d runs: terminal left changed %d, wrong status %d\n", runs, raw_left, wrong_status);
}

INSTANTIATE_TEST_SUITE_P(
    EachSignalAndPlace, SignalStorm,
    ::testing::Values(StormCase{SIGINT, Place::kScan}, StormCase{SIGINT, Place::kPageFull},
                      StormCase{SIGINT, Place::kPromptWindow}, StormCase{SIGTERM, Place::kScan},
                      StormCase{SIGTERM, Place::kPageFull},
                      StormCase{SIGTERM, Place::kPromptWindow}, StormCase{SIGHUP, Place::kScan},
                      StormCase{SIGHUP, Place::kPageFull}, StormCase{SIGHUP, Place::kPromptWindow},
                      StormCase{SIGQUIT, Place::kScan}, StormCase{SIGQUIT, Place::kPageFull},
                      StormCase{SIGQUIT, Place::kPromptWindow}),
    CaseName);

}  // namespace
}  // namespace mirelka::testing
