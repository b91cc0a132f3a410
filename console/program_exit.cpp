// Raising the normal end and the failure report.
#include "console/program_exit.hpp"

namespace mirelka {

void RaiseFailure(int number, FailurePosition position) {
  throw Failure{number, number >= kFirstPositionlessFailure ? FailurePosition{0} : position};
}

void EndProgram() { throw ProgramEnd{}; }

void EndProgramOnBreak() { throw ProgramEnd{true}; }

}  // namespace mirelka
