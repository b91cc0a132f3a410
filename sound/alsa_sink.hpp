// The sound device through ALSA (where the build found ALSA).
#pragma once

#include <memory>

#include "sound/tone_sink.hpp"

namespace mirelka::sound {

// Opens the device at the first tone, not before; where none can be opened, tones are
// dropped at once for the rest of the run. Never fails, never prints.
std::unique_ptr<ToneSink> OpenAlsaToneSink();

}  // namespace mirelka::sound
