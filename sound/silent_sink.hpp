// Silence that keeps the tones' timing: the sink where no sound device can be used.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "sound/tone_sink.hpp"

namespace mirelka::sound {

class SilentToneSink final : public ToneSink {
 public:
  using Clock = std::chrono::steady_clock;

  void Sound(const console::Tone& tone) override;
  void Finish() override;
  void Interrupt() override;

  // The end of a stretch of `length` on the clock: it follows the last one without a gap
  // when it starts before that one's end or just after it, and starts now otherwise.
  Clock::time_point Plan(Clock::duration length);
  // Waits until `end`; returns at once once cut, and then the next Plan starts afresh.
  void WaitUntil(Clock::time_point end);

 private:
  std::mutex mutex_;
  std::condition_variable cut_changed_;
  bool cut_ = false;
  // Where the last planned stretch ends; one planned right after it runs on from there,
  // so a row of tones does not drift by the wake-up delay of each one.
  Clock::time_point last_end_{};
};

// A tone's length on the steady clock, rounded up to the clock's resolution.
SilentToneSink::Clock::duration ToneDuration(const console::Tone& tone);

}  // namespace mirelka::sound
