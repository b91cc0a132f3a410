// A count of cycles of a clock of some rate as a stretch of the steady clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace mirelka::sound {

enum class Rounding { kDown, kUp };

// `count` cycles of a `rate` Hz clock as a stretch of the steady clock, exactly in integers
// (whole seconds are split off first, so no product overflows 64 bits), the part of a
// clock unit rounded up or down.
inline std::chrono::steady_clock::duration CyclesToDuration(std::uint64_t count, std::uint64_t rate,
                                                            Rounding rounding) {
  using Rep = std::chrono::steady_clock::duration;
  constexpr std::uint64_t kPerSecond = Rep::period::den / Rep::period::num;
  const std::uint64_t seconds = count / rate;
  const std::uint64_t rest = count % rate;
  const std::uint64_t up = rounding == Rounding::kUp ? rate - 1 : 0;
  const std::uint64_t units = seconds * kPerSecond + (rest * kPerSecond + up) / rate;
  return Rep(static_cast<Rep::rep>(units));
}

}  // namespace mirelka::sound
