// The one place where the platform's sound system is chosen. The build compiles the sink
// of the sound system it found (ALSA: alsa_sink.cpp) and says which here; a build without
// one gets a sink that nobody can hear, as on a machine without a sound device. Another
// platform's sound system plugs in as a sink file of its own and one more branch below.
#include <memory>

#include "sound/tone_sink.hpp"

#if MIRELKA_SOUND_ALSA
#include "sound/alsa_sink.hpp"
#endif

namespace mirelka::sound {

namespace {

// No sound system: silent from the start, so the tone player drops every tone at once.
class NoSoundSink final : public ToneSink {
 public:
  void Sound(const console::Tone& /*tone*/) override {}
  void Finish() override {}
  void Interrupt() override {}
  bool Silent() const override { return true; }
};

}  // namespace

std::unique_ptr<ToneSink> OpenDefaultToneSink() {
#if MIRELKA_SOUND_ALSA
  return OpenAlsaToneSink();
#else
  return std::make_unique<NoSoundSink>();
#endif
}

}  // namespace mirelka::sound
