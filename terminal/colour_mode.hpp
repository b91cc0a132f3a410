// The four ways of showing the PC's colours on a terminal, and the choice of one from the
// environment the program was started in.
#pragma once

#include <optional>
#include <string_view>

namespace mirelka::terminal {

enum class ColourMode {
  kExact,  // 24-bit colour: the VGA text palette itself
  k256,    // the nearest colours of the fixed part (16-255) of the 256-colour palette
  k16,     // the terminal's own 16 colours, which its theme may repaint
  kNone,   // no colour at all: bold and reverse video set the parts apart
};

// The environment values that decide the mode; an unset variable is empty.
struct ColourEnvironment {
  std::string_view mirelka_colours;  // MIRELKA_COLOURS
  std::string_view no_color;         // NO_COLOR
  std::string_view term;             // TERM
  std::string_view colorterm;        // COLORTERM
};

// "exact", "256", "16" or "none"; nothing for any other text.
std::optional<ColourMode> ParseColourMode(std::string_view text);

// MIRELKA_COLOURS forces a mode when it names one (anything else in it is ignored). Then
// a non-empty NO_COLOR or TERM=dumb gives none, COLORTERM truecolor or 24bit or a TERM
// ending in "-direct" exact, a TERM containing "256color" 256, and anything else 16.
ColourMode ChooseColourMode(const ColourEnvironment& environment);
// Whether the environment's choice is final: forced, none, or exact already. Otherwise a
// terminal that answers that it shows 24-bit colour gets the exact mode.
bool ColourModeSettled(const ColourEnvironment& environment);

}  // namespace mirelka::terminal
