// A queued tone: a square wave of a whole number of 1193182 Hz clock cycles per period,
// lasting a whole number of 1/32 clock ticks (a tick is 65536/1193182 s).
#pragma once

#include <cstdint>
#include <optional>

namespace mirelka::console {

inline constexpr std::uint32_t kClockHz = 1193182;
inline constexpr std::uint32_t kCyclesPerTick = 65536;
inline constexpr std::uint32_t kCyclesPer32ndTick = kCyclesPerTick / 32;  // 2048
inline constexpr double kMaxToneTicks = 67108864.0;                       // 2^26
inline constexpr int kMinToneHz = 37;

struct Tone {
  int frequency = 0;         // as asked for, in Hz
  std::uint32_t period = 0;  // clock cycles per period: 1193182 / frequency, remainder dropped
  std::uint32_t length = 0;  // in 1/32 tick, at least 1
  bool operator==(const Tone&) const = default;
};

// The tone for PlayTone(frequency, ticks) with both arguments already checked
// (ticks above 0 and at most 2^26, frequency 37 to 32767).
Tone MakeTone(int frequency, double ticks);

}  // namespace mirelka::console
