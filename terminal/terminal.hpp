// The terminal front end: shows the console's cells on an xterm-compatible terminal in
// the locale's code set (UTF-8, an 8-bit one, or plain ASCII) and turns the bytes it sends into
// keys. When standard input or output is not a terminal the same byte stream is written and keys
// are read as bytes from standard input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "charset/locale_code_set.hpp"
#include "console/console_device.hpp"

namespace mirelka::terminal {

// What the program shown tells the front end, which has no colours or texts of its own.
struct Presentation {
  // Without colour, the attribute that is the terminal's plain text (the screens' ground):
  // every other foreground is shown bold, every other background in reverse video.
  std::uint8_t plain_attribute = 0x07;
  // Shown in place of the screen while the window is too small, as it is (printable
  // ASCII): "{needed}" becomes the smallest size that serves ("80x24"), "{size}" the
  // window's ("79x24").
  std::string small_window_text = "{needed} needed, {size} now";
};

// Whether TERM names a terminal without cursor control ("dumb": an editor's shell buffer,
// a serial console): the screen cannot be shown on it.
bool TermIsDumb();

class Terminal : public console::ConsoleDevice {
 public:
  // Takes over standard input and output: signal handlers first, then raw input, the
  // start cursor from a cursor position report, the cursor hidden. Gives everything back
  // in the destructor, on every way out.
  // Arguments and keys are read, glyphs written, in `code_set`.
  static std::unique_ptr<Terminal> Open(const Presentation& presentation,
                                        const charset::LocaleCodeSet& code_set);
  ~Terminal() override = default;

  // Where the terminal's cursor stood at start-up as a screen position, clamped to 80x25
  // (1,1 when unknown).
  virtual int StartRow() const = 0;
  virtual int StartColumn() const = 0;
  // The end: the last screen stays on display, the terminal's cursor goes to column 1 of
  // a fresh line below it in default colours (for the shell's prompt), cursor visibility
  // and terminal settings as found. Safe to call more than once.
  virtual void Finish() = 0;
};

}  // namespace mirelka::terminal
