// The program's main sequence: the search text, the listing in pages of 19 lines, the
// summary line and the last key.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "lookup/gazetteer_reader.hpp"

namespace mirelka::lookup {

// Opens the gazetteer; the real one opens "GEO.###" in the current directory. On the
// screen, a file that keeps the reader waiting (a pipe, a terminal) is waited for through
// the console, which watches the keyboard; without one (plain output, no keyboard) the
// waits are the kernel's.
using GazetteerOpener = std::function<std::unique_ptr<ByteSource>()>;
GazetteerOpener RealGazetteer(console::Console& console);
GazetteerOpener RealGazetteer();

// Runs one lookup from `command_line_text` to the last key; ends through EndProgram.
[[noreturn]] void RunLookup(console::Console& console, const std::string& command_line_text,
                            const GazetteerOpener& open_gazetteer);

}  // namespace mirelka::lookup
