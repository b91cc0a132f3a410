// Silence that keeps the tones' timing: the sink where no sound device can be used.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "console/tone_sink.hpp"

namespace mirelka::console {

class SilentToneSink final : public ToneSink {
 public:
  using Clock = std::chrono::steady_clock;

  void Sound(const Tone& tone) override;
  void Finish() override;
  void Interrupt() override;

  // Waits `length` as a tone would: back to back with the tone before, cut by Interrupt.
  void Wait(Clock::duration length);

 private:
  std::mutex mutex_;
  std::condition_variable cut_changed_;
  bool cut_ = false;
  // Where the last wait ended; a wait that starts right after it runs on from there, so
  // a row of tones does not drift by the wake-up delay of each one.
  Clock::time_point last_end_{};
};

// A tone's length on the steady clock, rounded up to the clock's resolution.
SilentToneSink::Clock::duration ToneDuration(const Tone& tone);

}  // namespace mirelka::console
