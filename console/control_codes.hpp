// The control codes that the console's output and the key input give a meaning, named once.
#pragma once

#include <cstdint>

namespace mirelka::console::control {

inline constexpr std::uint8_t kBell = 7;       // queues a short tone
inline constexpr std::uint8_t kBackspace = 8;  // the Backspace key's code
inline constexpr std::uint8_t kTab = 9;        // blanks to the next column after a multiple of 8
inline constexpr std::uint8_t kLineFeed = 10;  // a new line, like CR
inline constexpr std::uint8_t kHome = 11;      // cursor to row 1, column 1
inline constexpr std::uint8_t kFormFeed = 12;  // clears the screen
inline constexpr std::uint8_t kCarriageReturn = 13;  // a new line; the Enter key's code
inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kBreakByte = 0x1C;  // Ctrl+\: the break key of this console
inline constexpr std::uint8_t kCursorRight = 28;  // output: the cursor moves, nothing is written
inline constexpr std::uint8_t kCursorLeft = 29;
inline constexpr std::uint8_t kCursorUp = 30;
inline constexpr std::uint8_t kCursorDown = 31;
inline constexpr std::uint8_t kBlank = ' ';
inline constexpr std::uint8_t kDel = 0x7F;  // what most terminals send for Backspace

}  // namespace mirelka::console::control
