// The program's run: start-up, the normal and quiet end, and the failure report.
#pragma once

#include <string>

#include "charset/locale_code_set.hpp"
#include "console/console.hpp"

namespace mirelka::lookup {

struct RunOutcome {
  // 0 after the normal end and after a break, the failure number after a failure report.
  int status = 0;
  // After a failure report on the screen: the same failure as one line with its reason
  // (FailureLine), for standard error once the terminal is given back; otherwise empty.
  std::string failure_line;
};

// Runs the program once on a console whose device and speaker are open, the command line
// read in `code_set`. Every way out of the lookup ends here, with the queued tones
// finished.
RunOutcome RunProgram(console::Console& console, int argc, const char* const* argv,
                      const charset::LocaleCodeSet& code_set);

}  // namespace mirelka::lookup
