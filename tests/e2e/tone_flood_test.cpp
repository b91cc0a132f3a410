// A gazetteer full of BEL bytes in matching lines queues minutes of tones. The break key
// and break signals still end the program within about one tone's time, both while the
// program waits for room in the tone queue and while its end waits for the tones; the
// end without a break still lets the tones finish. The tones go to a sound device
// without a clock of its own (ALSA's null or file device), where they keep their time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One BEL sounds 4.5 ticks, about a quarter of a second; the end may let it finish.
constexpr auto kWithinATone = 1s;

class ToneFlood : public ::testing::Test {
 protected:
  ToneFlood() {
    dir_.WriteFile("asound.conf", "pcm.!default { type file slave.pcm \"quiet\" file \"" +
                                      Samples() + "\" format \"raw\" }\npcm.quiet { type null }\n");
  }

  // `lines` matching lines with `bells` BEL bytes each.
  void WriteBells(int lines, std::size_t bells) const {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "Bonn " + std::string(bells, '\a') + "\r\n";
    dir_.WriteFile("GEO.###", text);
  }

  std::string Samples() const { return dir_.path() + "/samples.raw"; }

  PtyOptions Options() const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"Bonn"};
    options.cwd = dir_.path();
    options.env.push_back("ALSA_CONFIG_PATH=" + dir_.path() + "/asound.conf");
    return options;
  }

  // Breaks (the key, or a signal when `signal` is not 0) and returns how long the program
  // took to end; the terminal must be given back.
  static Clock::duration BreakAndTime(PtyProcess& program, int signal, int status) {
    const Clock::time_point start = Clock::now();
    if (signal != 0) {
      program.Signal(signal);
    } else {
      program.Send("\x1c");
    }
    EXPECT_EQ(program.WaitExit(10s), std::optional<int>(status));
    const Clock::duration took = Clock::now() - start;
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()))
        << SettingsDifference(program.SettingsBefore(), program.SettingsNow());
    return took;
  }

  TempDir dir_;
};

TEST_F(ToneFlood, BreakWhileWaitingForRoomInTheToneQueue) {
  WriteBells(10, 200);  // 2000 BELs: 500 s of tones, far more than the queue holds
  for (const int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal);
    PtyProcess program(Options());
    // The second line's bells fill the queue: the program waits for room.
    ASSERT_TRUE(program.WaitForOutput("Bonn")) << program.Output();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(program.WaitExit(0ms).has_value());
    EXPECT_LT(BreakAndTime(program, signal, signal != 0 ? 128 + signal : 0), kWithinATone);
  }
}

TEST_F(ToneFlood, BreakWhileTheEndWaitsForTheTones) {
  WriteBells(1, 200);  // 50 s of tones, all in the queue: the summary comes at once
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  program.Send("x");  // the normal end, which waits for the tones
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(program.WaitExit(0ms).has_value());
  EXPECT_LT(BreakAndTime(program, 0, 0), kWithinATone);
}

TEST_F(ToneFlood, NormalEndLetsTheSummaryToneFinish) {
  if (!MIRELKA_SOUND_ALSA) GTEST_SKIP() << "built without a sound system: no samples to count";
  WriteBells(1, 0);
  PtyProcess program(Options());
  ASSERT_TRUE(program.WaitForOutput("SUCHE BEENDET")) << program.Output();
  program.Send("x");
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  // The 2000 Hz tone of two ticks in full: 2 * 65536 / 1193182 s at 48000 frames a
  // second are 5272 frames of 16-bit mono.
  EXPECT_EQ(std::filesystem::file_size(Samples()), 2U * 5272);
}

}  // namespace
}  // namespace mirelka::testing
