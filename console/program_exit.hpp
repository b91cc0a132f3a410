// The program's two non-local ways out: the normal (or quiet) end and the failure report.
//
// Neither RaiseFailure nor EndProgram returns. Both unwind to the program run
// (lookup/program_run.cpp), which writes the failure report where one is due, waits for
// the tones and picks the exit status; the terminal is given back after it. Unwinding lets every
// owner (open file, sound device, player thread, terminal) release what it holds on the way.
#pragma once

#include <cstdint>

#include "console/failure_numbers.hpp"

namespace mirelka {

// Thrown by RaiseFailure; caught only by the program run.
struct Failure {
  int number;                // 1 to 255
  FailurePosition position;  // 0 for numbers 241 and above
};

// Thrown by EndProgram; caught only by the program run.
struct ProgramEnd {
  // Ended by a break (or output nobody takes): the tones queued are dropped, not waited for.
  bool on_break = false;
};

// Ends the program with the one-line failure report for `number`.
[[noreturn]] void RaiseFailure(int number, FailurePosition position);

// Ends the program normally (after the last key, or when the key input has ended).
[[noreturn]] void EndProgram();
// Ends the program quietly on a break.
[[noreturn]] void EndProgramOnBreak();

}  // namespace mirelka
