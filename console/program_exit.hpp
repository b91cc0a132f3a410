// The program's non-local way out besides a failure (failure/failure.hpp): the normal or
// quiet end.
//
// EndProgram does not return. It unwinds to the program run (lookup/program_run.cpp), which
// waits for the tones and picks the exit status; the terminal is given back after it.
// Unwinding lets every owner (open file, sound device, player thread, terminal) release what
// it holds on the way.
#pragma once

namespace mirelka::console {

// Thrown by EndProgram; caught only by the program run.
struct ProgramEnd {
  // Ended by a break (or output nobody takes): the tones queued are dropped, not waited for.
  bool on_break = false;
};

// Ends the program normally (after the last key, or when the key input has ended).
[[noreturn]] void EndProgram();
// Ends the program quietly on a break.
[[noreturn]] void EndProgramOnBreak();

}  // namespace mirelka::console
