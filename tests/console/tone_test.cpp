// Tests of a queued tone's period and length in clock cycles.
#include "console/tone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace mirelka::console {
namespace {

TEST(MakeTone, PeriodAndLength) {
  const struct {
    int frequency;
    double ticks;
    std::uint32_t period;
    std::uint32_t length;
  } cases[] = {
      {200, 1.0, 5965, 32},   // the page-full tone
      {2000, 2.0, 596, 64},   // the summary tone
      {800, 4.5, 1491, 144},  // a BEL in a text
      {37, 0.001, 32248, 1},  // too short for one step still sounds one
      {32767, 1.01, 36, 32},  // 32.32 rounds down
      {440, 1.02, 2711, 33},  // 32.64 rounds up
      {1000, kMaxToneTicks, 1193, 2147483648U},
      // Halves round up, and the largest number below a half rounds down (1/32 tick is
      // exact in binary, so each is exactly that many 32nds).
      {440, 32.5 / 32, 2711, 33},
      {440, std::nextafter(32.5, 0.0) / 32, 2711, 32},
      {440, 2.5 / 32, 2711, 3},
      {440, std::nextafter(2.5, 0.0) / 32, 2711, 2},
      {440, 1.5 / 32, 2711, 2},
      {440, 0.5 / 32, 2711, 1},
      {440, std::nextafter(0.5, 0.0) / 32, 2711, 1},  // 0, and never less than one step
      {440, (kMaxToneTicks * 32 - 0.5) / 32, 2711, 2147483648U},
  };
  for (const auto& c : cases) {
    const Tone tone = MakeTone(c.frequency, c.ticks);
    EXPECT_EQ(tone, (Tone{c.frequency, c.period, c.length})) << c.frequency << " Hz " << c.ticks;
  }
}

}  // namespace
}  // namespace mirelka::console
