// The colour mode that the environment the program was started in asks for.
#pragma once

#include "terminal/colour_mode.hpp"

namespace mirelka::terminal {

// Reads MIRELKA_COLOURS, NO_COLOR, TERM and COLORTERM; called once, at start-up.
ColourEnvironment ReadColourEnvironment();

}  // namespace mirelka::terminal
