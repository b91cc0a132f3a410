// The search-text prompt: the title bar, the framed window with "ORT:", a line of typing.
#pragma once

#include <string>

#include "console/console.hpp"
#include "lookup/window.hpp"

namespace mirelka::lookup {

// Returns the typed search text (possibly empty), with the window closed and the screen
// cleared red on light grey, cursor at row 1, column 1.
std::string AskSearchText(console::Console& console, WindowStack& windows);

}  // namespace mirelka::lookup
