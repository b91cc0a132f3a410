// Taking over the terminal at the start and giving it back at the end.
#include "terminal/terminal.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "terminal/colour_environment.hpp"
#include "terminal/posix_terminal.hpp"
#include "terminal/standard_streams.hpp"

namespace mirelka::terminal {

// The environment is read once, here; the start-up questions may still find the exact
// colour mode, before anything is painted.
PosixTerminal::PosixTerminal(const Presentation& presentation,
                             const charset::LocaleCodeSet& code_set)
    : presentation_(presentation),
      colour_settled_(ColourModeSettled(ReadColourEnvironment())),
      renderer_(code_set, ChooseColourMode(ReadColourEnvironment()), presentation.plain_attribute),
      decoder_(code_set) {
  Start();
}

// Either side may be a file or a pipe: keys are then read as bytes and the screen's bytes
// written all the same. A terminal on the input is put into raw mode even when the
// output goes elsewhere, so that a single key still answers a key wait.
void PosixTerminal::Start() {
  input_tty_ = isatty(kInputFd) == 1 && tcgetattr(kInputFd, &saved_) == 0;
  output_tty_ = isatty(kOutputFd) == 1;
  if (!output_tty_) size_checked_ = true;  // no window to measure: 80x25 is assumed
  if (input_tty_) {
    EnterRawMode();
    CountTypedAhead();
  }
  if (input_tty_ && output_tty_ && SameTerminal(kInputFd, kOutputFd)) {
    AskStartupState();
    return;
  }
  replies_.MarkDone();  // nothing is asked: every byte read is a key
  if (output_tty_) {
    // No one to ask (the answer would not come back to us): the start cursor is 1,1.
    Write(kHideCursor);
  }
}

PosixTerminal::~PosixTerminal() {
  if (finished_) return;
  // A way out without Finish (an exception): give back what needs no screen.
  ending_ = true;
  Write(RestoreBytes());
  GiveBackSettings();
  signals_.Restore();
}

void PosixTerminal::Finish() {
  if (finished_) return;
  finished_ = true;
  ending_ = true;
  out_.clear();
  renderer_.Finish(found_visible_, out_);
  Write(out_);
  GiveBackSettings();
  signals_.Restore();
  shown_ = false;
}

std::unique_ptr<Terminal> Terminal::Open(const Presentation& presentation,
                                         const charset::LocaleCodeSet& code_set) {
  OpenMissingStandardStreams();
  return std::make_unique<PosixTerminal>(presentation, code_set);
}

bool TermIsDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace mirelka::terminal
