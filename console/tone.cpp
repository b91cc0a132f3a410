// A queued tone's period and length in clock cycles.
#include "console/tone.hpp"

#include <cmath>

namespace mirelka::console {

Tone MakeTone(int frequency, double ticks) {
  const double rounded = std::round(ticks * 32.0);  // to the nearest 1/32 tick
  const auto length = static_cast<std::uint32_t>(rounded < 1.0 ? 1.0 : rounded);
  return Tone{frequency, kClockHz / static_cast<std::uint32_t>(frequency), length};
}

}  // namespace mirelka::console
