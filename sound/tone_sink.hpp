// Where tones are sounded: the sound device, or silence that keeps the timing.
#pragma once

#include <memory>

#include "console/tone.hpp"

namespace mirelka::sound {

// Used by the tone player's thread only, apart from Interrupt.
//
// An interruption sticks until the next Finish: a Sound that starts after Interrupt (the
// player took the tone just before the silence) returns at once as well. The player
// therefore calls Finish after every Interrupt before it sounds the next tone.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  // Sounds one tone for its whole length and returns when it has been handed on in full
  // (a device may still hold a short buffer of it); the next tone follows without a gap.
  // Returns early after Interrupt.
  virtual void Sound(const console::Tone& tone) = 0;
  // Waits until everything sounded has been heard; the speaker is then silent.
  virtual void Finish() = 0;
  // Any thread: cut the tone that is sounding and drop what the device holds.
  virtual void Interrupt() = 0;
  // Any thread: true once nobody can hear the tones (no sound device could be opened).
  // Tones are then dropped at once and take no time.
  virtual bool Silent() const { return false; }
};

// The sink for this machine: the sound device of the platform's sound system (ALSA) when
// one can be opened, otherwise silence: tones dropped at once. Never fails, never prints.
// Defined in default_sink.cpp, the one place where a sound system is chosen; a build
// without one is silent.
std::unique_ptr<ToneSink> OpenDefaultToneSink();
// Silence that keeps the tones' timing (tests use it). Defined in silent_sink.cpp.
std::unique_ptr<ToneSink> MakeSilentToneSink();

}  // namespace mirelka::sound
