// The terminal front end: shows the console's cells on a UTF-8 (or plain ASCII)
// xterm-compatible terminal and turns the bytes it sends into keys. When standard input
// or output is not a terminal the same byte stream is written and keys are read as bytes
// from standard input.
#pragma once

#include <memory>

#include "console/console_device.hpp"

namespace mirelka::terminal {

class Terminal : public console::ConsoleDevice {
 public:
  // Takes over standard input and output: signal handlers first, then raw input, the
  // start cursor from a cursor position report, the cursor hidden. Gives everything back
  // in the destructor, on every way out.
  static std::unique_ptr<Terminal> Open();
  ~Terminal() override = default;

  // Where the terminal's cursor stood at start-up, clamped to 80x25 (1,1 when unknown).
  virtual int StartRow() const = 0;
  virtual int StartColumn() const = 0;
  // The end: the last screen stays on display, the terminal's cursor goes to column 1 of
  // a fresh line below it in default colours (for the shell's prompt), cursor visibility
  // and terminal settings as found. Safe to call more than once.
  virtual void Finish() = 0;
};

}  // namespace mirelka::terminal
