// The SGR sequences that set a terminal's rendition to that of a cell attribute, in each
// colour mode, sending only what differs from the rendition it already has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/colour_mode.hpp"

namespace mirelka::terminal {

// Without colour, one attribute (`plain`, the screens' ground, which the program names) is
// the terminal's plain text; a background other than its background is shown in reverse
// video, a foreground other than its foreground in bold. Blink is never used, in any mode.

// What the terminal shows for `attr` in `mode`: two attributes of the same look need no
// SGR between them. In the colour modes every attribute has a look of its own.
std::uint8_t Look(ColourMode mode, std::uint8_t plain, std::uint8_t attr);

struct SgrBytes {
  std::array<char, 48> bytes{};
  std::size_t size = 0;
  std::string_view View() const { return {bytes.data(), size}; }
};

// The SGR that brings a terminal set to `from` (an attribute, or -1 for the terminal's
// default rendition just after a reset) to `to`; empty when both look the same.
//   16:    "\e[0;fg;bgm" with 30-37/90-97 and 40-47/100-107, always whole;
//   256:   "\e[38;5;n;48;5;nm" with n from 16 to 255, only the part that changed;
//   exact: "\e[38;2;r;g;b;48;2;r;g;bm", only the part that changed;
//   none:  bold (1, 22) and reverse video (7, 27), or a reset (0) where that is shorter.
// Bit 7 of an attribute is a bright background in every colour mode.
SgrBytes SgrChange(ColourMode mode, std::uint8_t plain, int from, std::uint8_t to);

}  // namespace mirelka::terminal
