// A queued tone's period and length in clock cycles.
#include "console/tone.hpp"

namespace mirelka::console {

namespace {

// `value` (above 0 and at most 2^31) to the nearest whole number, halves away from zero.
// By hand rather than std::round, whose one use would make the program load the maths
// library at every start. Both the truncation and the fraction are exact below 2^52.
std::uint32_t RoundPositive(double value) {
  const auto whole = static_cast<std::uint64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  return static_cast<std::uint32_t>(fraction >= 0.5 ? whole + 1 : whole);
}

}  // namespace

Tone MakeTone(int frequency, double ticks) {
  const std::uint32_t rounded = RoundPositive(ticks * 32.0);  // to the nearest 1/32 tick
  const std::uint32_t length = rounded < 1 ? 1 : rounded;
  return Tone{frequency, kClockHz / static_cast<std::uint32_t>(frequency), length};
}

}  // namespace mirelka::console
