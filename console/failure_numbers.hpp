// Every failure number the program raises by name, and the console's own failure sites.
#pragma once

#include <cstdint>

namespace mirelka {

// A failing call site's position: a stable number per site, upper 16 bits zero.
using FailurePosition = std::uint16_t;

// Failure numbers raised by name; system errors map to theirs through the reader's table
// (lookup/failure_codes.hpp).
inline constexpr int kFailureArgument = 5;  // an argument out of range
inline constexpr int kFailureOverflow = 6;  // a 16-bit counter overflowed
inline constexpr int kFailureMemory = 7;    // no memory for a buffer or text
inline constexpr int kFailureTooLong = 15;  // a text longer than 8174 bytes
inline constexpr int kFailureReadPastEnd = 62;
inline constexpr int kFirstPositionlessFailure = 241;

// Call-site positions, one per place that can fail. Grouped by module so that a report
// tells at a glance where it came from; the numbers never change meaning. The console's
// are 0x11xx; the lookup's own are in lookup/failure_sites.hpp.
namespace site {
inline constexpr FailurePosition kSetColours = 0x1101;
inline constexpr FailurePosition kMoveCursor = 0x1102;
inline constexpr FailurePosition kPlayToneLength = 0x1103;
inline constexpr FailurePosition kPlayToneFrequency = 0x1104;
}  // namespace site

}  // namespace mirelka
