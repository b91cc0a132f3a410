// The silent sink, which keeps the tones' timing, and a tone's length on its clock.
#include "sound/silent_sink.hpp"

#include <cstdint>
#include <memory>

#include "sound/cycles_to_duration.hpp"
#include "sound/tone_sink.hpp"

namespace mirelka::sound {

namespace {
// A stretch planned within this time of the previous one's end belongs to the same row
// of tones.
constexpr auto kBackToBack = std::chrono::milliseconds(5);
}  // namespace

SilentToneSink::Clock::duration ToneDuration(const console::Tone& tone) {
  // length * 2048 / 1193182 s: up to 2^31 * 2048 * 10^9 in clock units before division.
  return CyclesToDuration(std::uint64_t{tone.length} * console::kCyclesPer32ndTick,
                          console::kClockHz, Rounding::kUp);
}

// Back to back with the tone before, cut by Interrupt.
void SilentToneSink::Sound(const console::Tone& tone) { WaitUntil(Plan(ToneDuration(tone))); }

SilentToneSink::Clock::time_point SilentToneSink::Plan(Clock::duration length) {
  const std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  // Before the last end as well: a sound device may take a tone ahead of its time.
  const Clock::time_point start = now - last_end_ < kBackToBack ? last_end_ : now;
  last_end_ = start + length;
  return last_end_;
}

void SilentToneSink::WaitUntil(Clock::time_point end) {
  std::unique_lock lock(mutex_);
  if (cut_changed_.wait_until(lock, end, [this] { return cut_; })) {
    last_end_ = {};  // cut: whatever comes next starts afresh
  }
}

void SilentToneSink::Finish() {
  const std::lock_guard lock(mutex_);
  cut_ = false;
}

void SilentToneSink::Interrupt() {
  {
    const std::lock_guard lock(mutex_);
    cut_ = true;
  }
  cut_changed_.notify_all();
}

std::unique_ptr<ToneSink> MakeSilentToneSink() { return std::make_unique<SilentToneSink>(); }

}  // namespace mirelka::sound
