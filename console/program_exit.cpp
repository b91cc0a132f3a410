// Raising the normal end.
#include "console/program_exit.hpp"

namespace mirelka::console {

void EndProgram() { throw console::ProgramEnd{}; }

void EndProgramOnBreak() { throw console::ProgramEnd{true}; }

}  // namespace mirelka::console
