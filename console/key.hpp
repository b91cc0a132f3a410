// One key press as the PC keyboard reports it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelka::console {

struct Key {
  std::uint8_t code = 0;  // character code; 0 for keys without a character
  std::uint8_t scan = 0;  // PC scan code; 0 where the terminal gives none
  bool operator==(const Key&) const = default;
};

// The most keys typed ahead that are kept (8 KiB): a flood of keys beyond them, typed or
// pasted while the program is busy, is read and dropped, so it cannot take memory.
inline constexpr std::size_t kMaxTypedAhead = 4096;

// A character was typed that code page 437 has neither as itself nor as a close letter:
// code 0 with scan code 0, which no key of the PC sends. It is no character to take.
inline constexpr Key kUnshownCharacter{0, 0};

// PC scan codes of the keys that have no character.
namespace scan_code {
inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
}  // namespace scan_code

}  // namespace mirelka::console
