// The colour attributes of the lookup's screens, written out as the tests expect them.
#pragma once

#include <cstdint>

namespace mirelka::testing {

inline constexpr std::uint8_t kBar = 0x4F;      // white on red: title and footer bars
inline constexpr std::uint8_t kGround = 0x74;   // red on light grey: the screen's ground
inline constexpr std::uint8_t kSummary = 0x71;  // blue on light grey: the summary
inline constexpr std::uint8_t kWindow = 0x7F;   // bright white on light grey: search window
inline constexpr std::uint8_t kShadow = 0x07;   // light grey on black: the window's shadow
inline constexpr std::uint8_t kTyping = 0x7E;   // yellow on light grey: the typed text

}  // namespace mirelka::testing
