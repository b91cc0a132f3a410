// What the listing and summary screens look like: the bars, the listing rows, the
// page-full prompt and the summary line, with their colours, rows and tones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.hpp"
#include "console/console.hpp"
#include "lookup/screen_texts.hpp"

namespace mirelka::lookup {

// The screens' ground: red on light grey. Without colour it is the terminal's plain text.
inline constexpr std::uint8_t kGroundAttribute =
    console::ColoursToAttribute(console::colour::kRed, console::colour::kLightGrey);

// " MIRELKA" and blanks: exactly 80 characters, white on red.
inline constexpr std::string_view kTitleBar = text::kTitleText;
// The information line on row 25: exactly 80 characters, white on red.
inline constexpr std::string_view kFooterBar = text::kFooterText;
// "      ■ TASTE ■" in code page 437.
inline constexpr std::string_view kPageFullPrompt = text::kPromptText;

// The whole screen blank in red on light grey: cleared in the colours in force, then again
// in 4/7. The cursor ends at row 1, column 1.
void ClearToGround(console::Console& console);
// The title bar at the cursor, white on red.
void DrawTitleBar(console::Console& console);
// The first listing page: cleared twice, title bar, footer bar, cursor at row 3.
void DrawFirstPage(console::Console& console);
// One listing row: five blanks and the line as one text, red on light grey, then EndLine.
void ListLine(console::Console& console, std::string_view line);
// The 200 Hz tone, the prompt two rows below the last listing row, and any key.
void PageFullPrompt(console::Console& console);
// A new page after the key: cleared, footer bar, then title bar, cursor at row 3.
void DrawNewPage(console::Console& console);
// The 2000 Hz tone, then the summary line in blue on light grey two rows further down,
// then any key.
void SummaryLine(console::Console& console, std::int16_t match_count);

}  // namespace mirelka::lookup
