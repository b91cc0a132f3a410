// The prompt's line editor and its field rule.
#pragma once

#include <string>
#include <string_view>

#include "console/console.hpp"

namespace mirelka::lookup {

inline constexpr std::size_t kMaxTypedLength = 255;

// Reads one line of typing at the cursor with Enter, Backspace/Left, Esc; every stored
// character is echoed through the console's character output. A character the code page
// has no letter for (console::kUnshownCharacter) is not taken: a short tone says so.
std::string EditLine(console::Console& console);
// The first field of a line: leading blanks, tabs and LFs skipped; a quoted text, or the
// text up to the first comma.
std::string TakeField(std::string_view line);

}  // namespace mirelka::lookup
