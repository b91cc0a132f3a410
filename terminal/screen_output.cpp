// Presenting the screen: the output's writes, and the gate that waits for a big enough window.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console/write_all.hpp"
#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

namespace {

// Asks an xterm-compatible terminal to make its window 25 rows of 80 columns.
constexpr std::string_view kResizeRequest = "\x1b[8;25;80t";
constexpr std::string_view kClearForMessage = "\x1b[0m\x1b[H\x1b[2J";

// Shown in place of the screen while the window is too small; it is the terminal's own
// message, outside the 80x25 screen, so it is written as the terminal's UTF-8 or ASCII.
std::string SmallWindowMessage(const WindowSize& size) {
  return "mirelka braucht ein Fenster von mindestens 80x25 Zeichen (jetzt " +
         std::to_string(size.columns) + "x" + std::to_string(size.rows) + ").";
}

}  // namespace

void PosixTerminal::Write(std::string_view bytes) {
  if (output_gone_) return;
  int error = 0;
  // While the program runs, a terminal that is slow to take output holds it up, as any
  // output does. Once a break signal has come (it may be what cuts a blocked write
  // short) or the end has begun, the terminal gets what it takes within a short time,
  // and the program goes on without the rest.
  const auto on_the_way_out = [] { return SignalWatch::BreakReceived(); };
  if (!ending_ && !on_the_way_out())
    error = console::WriteAllUnless(kOutputFd, bytes, on_the_way_out);
  if ((ending_ || on_the_way_out()) && !bytes.empty()) {
    error = console::WriteAllWithin(kOutputFd, bytes, kEndWriteWaitMs);
  }
  if (error == 0) return;
  // EIO after a hang-up, EPIPE from a closed pipe (SIGPIPE is ignored), a full disk, a
  // terminal that takes nothing: nobody sees the output any more. The program ends
  // quietly as on a hang-up, at once, even in a long stretch without output.
  output_gone_ = true;
  news_.hang_up = true;
  NoteBreaks(console::InputNews{.break_key = true});
}

void PosixTerminal::Present(const console::Screen& screen, bool cursor_visible) {
  if (finished_) return;
  shown_screen_ = screen;
  shown_ = true;
  shown_visible_ = cursor_visible;
  TakeSignals();
  Show();
}

void PosixTerminal::Show() {
  repaint_ = false;
  if (!size_checked_) {
    if (size_given_up_) {
      if (!CurrentSize().Fits()) return;
      size_checked_ = true;
    } else if (!WaitForFittingSize()) {
      return;
    }
  }
  out_.clear();
  renderer_.Render(shown_screen_, shown_visible_, out_);
  if (!out_.empty()) Write(out_);  // one write for the whole change
  RearmIfEndChanged();             // once painted, a fatal signal too ends below the screen
}

WindowSize PosixTerminal::CurrentSize() const {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return WindowSize{};  // a terminal that does not tell is taken as big enough
  }
  return WindowSize{size.ws_col, size.ws_row};
}

// Shows why nothing is painted and waits for a resize that makes the window big enough.
// Keys typed meanwhile are kept. A break or the end of the input stops the wait.
bool PosixTerminal::WaitForFittingSize() {
  bool asked = false;
  WindowSize told{0, 0};
  for (;;) {
    const WindowSize size = CurrentSize();
    if (size.Fits()) {
      size_checked_ = true;
      if (asked) renderer_.Invalidate();  // the message is on the screen
      return true;
    }
    if (!(size == told)) {
      told = size;
      std::string message(kClearForMessage);
      message += SmallWindowMessage(size);
      if (!asked) message += kResizeRequest;
      asked = true;
      Write(message);
      renderer_.Invalidate();
      renderer_.NoteTextWritten();
      RearmIfEndChanged();
    }
    if (news_.break_key || news_.input_ended || output_gone_) {
      size_given_up_ = true;
      return false;
    }
    WaitOnce(EscapeTimeoutLeft());
    TakeSignals();
  }
}

}  // namespace mirelka::terminal
