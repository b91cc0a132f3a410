// The frame around the lookup: start-up, the normal and quiet end, and the failure report.
#pragma once

namespace mirelka::lookup {

// Runs the program once; returns the exit status: 0 after the normal end and after a
// break, the failure number after a failure report.
int RunProgram(int argc, const char* const* argv);

}  // namespace mirelka::lookup
