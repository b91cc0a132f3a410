// Tests of the tone queue, the player thread and the silent and default sinks.
#include "sound/tone_player.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/tone.hpp"
#include "sound/silent_sink.hpp"
#include "tests/support/scripted_device.hpp"
#include "tests/support/wait_drained.hpp"

namespace mirelka::sound {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for any real wait here; reached only when something hangs.
constexpr auto kSafety = 10s;
// For showing that a call has not returned: too short to matter, long enough that a call
// that does not wait would have returned.
constexpr auto kSettle = 30ms;

// A sink whose tones last until the test lets them end, logging every call.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> log;  // "sound F", "cut", "interrupt", "finish"
  int sounds = 0;
  int releases = 0;  // tones allowed to end
  bool cut = false;

  void Release(int n) {
    {
      const std::lock_guard lock(mutex);
      releases += n;
    }
    changed.notify_all();
  }
  template <class Pred>
  bool WaitUntil(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kSafety, pred);
  }
  bool WaitForSounds(int n) {
    return WaitUntil([&] { return sounds >= n; });
  }
  std::vector<std::string> Log() {
    const std::lock_guard lock(mutex);
    return log;
  }
};

class GateSink : public ToneSink {
 public:
  explicit GateSink(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  void Sound(const console::Tone& tone) override {
    std::unique_lock lock(gate_->mutex);
    gate_->log.push_back("sound " + std::to_string(tone.frequency));
    ++gate_->sounds;
    gate_->changed.notify_all();
    gate_->changed.wait(lock, [&] { return gate_->releases > 0 || gate_->cut; });
    if (gate_->cut) {
      gate_->log.push_back("cut");
    } else {
      --gate_->releases;
    }
    gate_->changed.notify_all();
  }
  void Finish() override {
    const std::lock_guard lock(gate_->mutex);
    gate_->log.push_back("finish");
    gate_->cut = false;
    gate_->changed.notify_all();
  }
  void Interrupt() override {
    const std::lock_guard lock(gate_->mutex);
    gate_->log.push_back("interrupt");
    gate_->cut = true;
    gate_->changed.notify_all();
  }

 private:
  std::shared_ptr<Gate> gate_;
};

struct GatedPlayer {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  TonePlayer player{std::make_unique<GateSink>(gate)};
};

console::Tone ToneAt(int frequency) { return console::MakeTone(frequency, 1.0); }

TEST(TonePlayer, SoundsEveryToneInOrderThroughAFullQueue) {
  auto played = std::make_shared<std::vector<console::Tone>>();
  TonePlayer player(std::make_unique<testing::RecordingToneSink>(played));
  std::vector<console::Tone> expected;
  // More than the queue holds: Play has to wait for room along the way.
  for (int i = 0; i < 600; ++i) {
    expected.push_back(console::MakeTone(37 + i, 0.25 * (i % 7 + 1)));
    player.Play(expected.back());
  }
  testing::WaitUntilDrained(player);
  EXPECT_EQ(*played, expected);
}

TEST(TonePlayer, PlayReturnsWhileAToneSounds) {
  GatedPlayer p;
  p.player.Play(ToneAt(200));
  ASSERT_TRUE(p.gate->WaitForSounds(1));
  p.player.Play(ToneAt(300));  // returns although the first tone has not ended
  EXPECT_FALSE(p.player.Full());
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 200"}));
  p.gate->Release(2);
  testing::WaitUntilDrained(p.player);
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 200", "sound 300", "finish"}));
}

TEST(TonePlayer, PlayWaitsForRoomWhile256AreQueued) {
  GatedPlayer p;
  p.player.Play(ToneAt(100));  // taken by the player: not in the queue
  ASSERT_TRUE(p.gate->WaitForSounds(1));
  for (std::size_t i = 0; i < kToneQueueSize; ++i) {
    EXPECT_FALSE(p.player.Full()) << i;
    p.player.Play(ToneAt(200));
  }
  EXPECT_TRUE(p.player.Full());

  std::atomic<bool> returned = false;
  std::thread waiter([&] {
    p.player.Play(ToneAt(300));
    returned = true;
  });
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(returned);
  p.gate->Release(1);  // the player takes the next tone, which makes room
  waiter.join();
  EXPECT_TRUE(p.player.Full());
  EXPECT_TRUE(p.gate->WaitForSounds(2));
}

TEST(TonePlayer, SilenceCutsTheToneAndDropsTheQueue) {
  GatedPlayer p;
  p.player.Play(ToneAt(100));
  ASSERT_TRUE(p.gate->WaitForSounds(1));
  p.player.Play(ToneAt(200));
  p.player.Play(ToneAt(300));
  p.player.Silence();
  // A tone after the silence sounds in full: the interruption does not carry over.
  p.player.Play(ToneAt(400));
  ASSERT_TRUE(p.gate->WaitForSounds(2));
  p.gate->Release(1);
  testing::WaitUntilDrained(p.player);
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 100", "interrupt", "cut", "finish",
                                                     "sound 400", "finish"}));

  // With nothing sounding there is nothing to interrupt.
  p.player.Silence();
  testing::WaitUntilDrained(p.player);
  EXPECT_EQ(p.gate->Log().size(), 6U);
}

TEST(TonePlayer, DropQueuedLetsTheSoundingToneEnd) {
  GatedPlayer p;
  p.player.Play(ToneAt(100));
  ASSERT_TRUE(p.gate->WaitForSounds(1));
  p.player.Play(ToneAt(200));
  p.player.Play(ToneAt(300));
  p.player.DropQueued();
  p.gate->Release(1);
  testing::WaitUntilDrained(p.player);
  // No interruption: the tone that sounded plays to its end; the queued ones never sound.
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 100", "finish"}));
}

// The change descriptor lets a waiter watch the player beside other descriptors: it
// turns readable when a tone leaves the queue (room) and when the last one has been
// heard, and Drained says when that is.
TEST(TonePlayer, ChangeDescriptorWakesForRoomAndForTheEnd) {
  GatedPlayer p;
  const auto readable = [&](int timeout_ms) {
    pollfd change{p.player.ChangeFd(), POLLIN, 0};
    return poll(&change, 1, timeout_ms) == 1;
  };
  ASSERT_GE(p.player.ChangeFd(), 0);
  p.player.Play(ToneAt(100));
  ASSERT_TRUE(p.gate->WaitForSounds(1));
  ASSERT_TRUE(readable(0));  // the tone left the queue
  p.player.TakeChange();
  EXPECT_FALSE(readable(0));
  EXPECT_FALSE(p.player.Drained());
  p.gate->Release(1);
  // Drained asked for the end without the idle time: the sink is finished at once.
  for (;;) {
    ASSERT_TRUE(readable(static_cast<int>(kSafety / 1ms)));
    p.player.TakeChange();
    if (p.player.Drained()) break;
  }
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 100", "finish"}));
}

TEST(TonePlayer, DrainedOnlyOnceTheLastToneHasEnded) {
  GatedPlayer p;
  p.player.Play(ToneAt(100));
  p.player.Play(ToneAt(200));
  std::atomic<bool> drained = false;
  std::thread drainer([&] {
    testing::WaitUntilDrained(p.player);
    drained = true;
  });
  p.gate->Release(1);
  ASSERT_TRUE(p.gate->WaitForSounds(2));
  std::this_thread::sleep_for(kSettle);
  EXPECT_FALSE(drained);  // the second tone still sounds
  p.gate->Release(1);
  drainer.join();
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 100", "sound 200", "finish"}));
}

TEST(TonePlayer, FinishesTheSinkOnItsOwnOnceTheQueueHasRunEmpty) {
  GatedPlayer p;
  p.player.Play(ToneAt(100));
  p.gate->Release(1);
  // About two ticks after the last tone, without anyone asking whether it is drained.
  EXPECT_TRUE(
      p.gate->WaitUntil([&] { return !p.gate->log.empty() && p.gate->log.back() == "finish"; }));
  EXPECT_EQ(p.gate->Log(), (std::vector<std::string>{"sound 100", "finish"}));
  testing::WaitUntilDrained(p.player);  // nothing left to finish
  EXPECT_EQ(p.gate->Log().size(), 2U);
}

TEST(TonePlayer, DestructorStopsAtOnceWithTonesQueued) {
  auto gate = std::make_shared<Gate>();
  {
    TonePlayer player(std::make_unique<GateSink>(gate));
    for (int i = 0; i < 100; ++i) player.Play(ToneAt(200 + i));
    ASSERT_TRUE(gate->WaitForSounds(1));
  }  // never released: only the interruption ends the tone
  EXPECT_EQ(gate->Log(), (std::vector<std::string>{"sound 200", "interrupt", "cut"}));

  // Silent tones of a month each: the test would time out if the destructor waited.
  TonePlayer silent(MakeSilentToneSink());
  for (int i = 0; i < 10; ++i) silent.Play(console::MakeTone(440, console::kMaxToneTicks));
}

// A tone's length on the clock: a tick is 65536 cycles of the 1193182 Hz clock.
TEST(ToneDuration, IsTheLengthInClockCycles) {
  EXPECT_NEAR(std::chrono::duration<double>(ToneDuration(console::MakeTone(200, 1.0))).count(),
              65536.0 / 1193182.0, 1e-9);
}

TEST(SilentToneSink, KeepsTheTonesTime) {
  SilentToneSink sink;
  const console::Tone tone = console::MakeTone(200, 1.0);
  const Clock::time_point start = Clock::now();
  sink.Sound(tone);
  EXPECT_GE(Clock::now() - start, ToneDuration(tone));

  // Through the player, a row of tones takes at least their sum.
  TonePlayer player(MakeSilentToneSink());
  const console::Tone tones[] = {console::MakeTone(200, 0.5), console::MakeTone(300, 0.25),
                                 console::MakeTone(400, 1.0 / 32)};
  Clock::duration total{};
  const Clock::time_point row_start = Clock::now();
  for (const console::Tone& t : tones) {
    player.Play(t);
    total += ToneDuration(t);
  }
  testing::WaitUntilDrained(player);
  EXPECT_GE(Clock::now() - row_start, total);
}

TEST(SilentToneSink, InterruptCutsUntilFinish) {
  SilentToneSink sink;
  std::thread interrupter([&] {
    std::this_thread::sleep_for(kSettle);
    sink.Interrupt();
  });
  sink.Sound(
      console::MakeTone(440, console::kMaxToneTicks));  // returns only through the interruption
  interrupter.join();
  sink.Sound(console::MakeTone(440, console::kMaxToneTicks));  // still cut
  sink.Finish();
  const console::Tone tone = console::MakeTone(440, 0.5);
  const Clock::time_point start = Clock::now();
  sink.Sound(tone);
  EXPECT_GE(Clock::now() - start, ToneDuration(tone));
}

// An ALSA configuration of the test's own for the default device, for as long as it
// lives.
class AlsaConfig {
 public:
  explicit AlsaConfig(const std::string& text) {
    namespace fs = std::filesystem;
    std::string dir_template = (fs::temp_directory_path() / "mirelka-alsa-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = dir_template;
    std::ofstream(dir_ / "asound.conf") << text;
    const char* const saved = std::getenv("ALSA_CONFIG_PATH");
    if (saved != nullptr) saved_ = saved;
    setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
  }
  ~AlsaConfig() {
    if (saved_) {
      setenv("ALSA_CONFIG_PATH", saved_->c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
    std::filesystem::remove_all(dir_);
  }
  AlsaConfig(const AlsaConfig&) = delete;
  AlsaConfig& operator=(const AlsaConfig&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> saved_;
};

// Without a sound device nobody hears the tones: they are dropped at once, so a tone of
// seconds takes no time, a flood of them never waits for room, and nothing reaches the
// terminal.
TEST(DefaultToneSink, WithoutADeviceTonesAreDroppedAtOnceAndQuietly) {
  const AlsaConfig no_device("pcm.!default { type hw card 31 }\n");
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_GE(dup2(fileno(capture), STDERR_FILENO), 0);
  const console::Tone long_tone = console::MakeTone(2000, 100.0);  // about 5.5 s
  const Clock::time_point start = Clock::now();
  {
    TonePlayer player(OpenDefaultToneSink());
    // Far more than the queue holds: had the first ones to be heard, this would wait.
    for (std::size_t i = 0; i < 3 * kToneQueueSize; ++i) player.Play(long_tone);
    testing::WaitUntilDrained(player);
    EXPECT_FALSE(player.Full());
  }
  const Clock::duration took = Clock::now() - start;
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(std::ftell(capture), 0L);
  std::fclose(capture);
  EXPECT_LT(took, ToneDuration(long_tone));
}

// A build without a sound system (no ALSA, or MIRELKA_SOUND off) is as a machine without a
// sound device, from the first tone on.
TEST(DefaultToneSink, WithoutASoundSystemNobodyHearsTheTones) {
  if (MIRELKA_SOUND_ALSA) GTEST_SKIP() << "built with ALSA";
  const std::unique_ptr<ToneSink> sink = OpenDefaultToneSink();
  EXPECT_TRUE(sink->Silent());
  TonePlayer player(OpenDefaultToneSink());
  player.Play(console::MakeTone(2000, 100.0));
  EXPECT_TRUE(player.Drained());
}

// A device without a clock of its own takes every sample at once; the tones keep their
// time all the same. The samples it is given (through a file) show the wave itself.
TEST(DefaultToneSink, KeepsTimeAndWritesTheWaveOnADeviceWithoutAClock) {
  if (!MIRELKA_SOUND_ALSA) GTEST_SKIP() << "built without a sound system";
  std::vector<char> bytes;
  const console::Tone tones[] = {console::MakeTone(200, 1.0), console::MakeTone(2000, 2.0)};
  Clock::duration took{};
  {
    std::string dir_template =
        (std::filesystem::temp_directory_path() / "mirelka-samples-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir_template.data()), nullptr);
    const std::filesystem::path samples = std::filesystem::path(dir_template) / "samples.raw";
    const AlsaConfig file_device("pcm.!default { type file slave.pcm \"quiet\" file \"" +
                                 samples.string() +
                                 "\" format \"raw\" }\npcm.quiet { type null }\n");
    const Clock::time_point start = Clock::now();
    {
      TonePlayer player(OpenDefaultToneSink());
      for (const console::Tone& t : tones) player.Play(t);
      testing::WaitUntilDrained(player);
    }
    took = Clock::now() - start;
    std::ifstream in(samples, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove_all(dir_template);
  }

  EXPECT_GE(took, ToneDuration(tones[0]) + ToneDuration(tones[1]));
  // Mono at 48000 frames a second: 96/32 ticks are 7909.2 frames, of which the 200 Hz tone
  // has 2636.4.
  ASSERT_EQ(bytes.size(), 2U * 7909);
  std::vector<std::int16_t> wave(7909);
  std::memcpy(wave.data(), bytes.data(), bytes.size());
  EXPECT_EQ(*std::min_element(wave.begin(), wave.end()), -6000);
  EXPECT_EQ(*std::max_element(wave.begin(), wave.end()), 6000);
  // Each tone's mean period from its rising edges, in frames: 48000 * period / 1193182.
  const auto mean_period = [&](std::size_t from, std::size_t to) {
    std::vector<std::size_t> edges;
    for (std::size_t i = from + 1; i < to; ++i) {
      if (wave[i - 1] < 0 && wave[i] >= 0) edges.push_back(i);
    }
    if (edges.size() < 2) return 0.0;
    return static_cast<double>(edges.back() - edges.front()) /
           static_cast<double>(edges.size() - 1);
  };
  EXPECT_NEAR(mean_period(0, 2636), 48000.0 * 5965 / 1193182, 0.5);
  EXPECT_NEAR(mean_period(2636, 7909), 48000.0 * 596 / 1193182, 0.05);
}

}  // namespace
}  // namespace mirelka::sound
