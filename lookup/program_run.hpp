// The program's run: start-up, the normal and quiet end, and the failure report.
#pragma once

#include "console/console.hpp"

namespace mirelka::lookup {

// Runs the program once on a console whose device and speaker are open; returns the exit
// status: 0 after the normal end and after a break, the failure number after a failure
// report. Every way out of the lookup ends here, with the queued tones finished.
int RunProgram(console::Console& console, int argc, const char* const* argv);

}  // namespace mirelka::lookup
