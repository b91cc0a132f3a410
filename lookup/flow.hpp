// The program's main sequence: the search text, the listing in pages of 19 lines, the
// summary line and the last key.
#pragma once

#include <string>

#include "console/console.hpp"
#include "lookup/scan/gazetteer_opener.hpp"

namespace mirelka::lookup {

// Runs one lookup from `command_line_text` to the last key; ends through EndProgram.
[[noreturn]] void RunLookup(console::Console& console, const std::string& command_line_text,
                            const scan::GazetteerOpener& open_gazetteer);

}  // namespace mirelka::lookup
