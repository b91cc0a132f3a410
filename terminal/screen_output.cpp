// Presenting the screen: the output's writes, and the gate that waits for a big enough window.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console/write_all.hpp"
#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

namespace {

// Asks an xterm-compatible terminal to make its window 25 rows of 80 columns; a terminal
// that does not honour it ignores it (xterm honours it only with allowWindowOps).
constexpr std::string_view kResizeRequest = "\x1b[8;25;80t";
// The same for 25 rows alone: an omitted width keeps a wider window's columns.
constexpr std::string_view kRowsRequest = "\x1b[8;25t";
constexpr std::string_view kClearForMessage = "\x1b[0m\x1b[H\x1b[2J";

std::string SizeText(int columns, int rows) {
  return std::to_string(columns) + "x" + std::to_string(rows);
}

// The program's text with its sizes filled in; a byte that is no printable ASCII is left
// out, so that nothing in it can be a control.
std::string FillSizes(std::string_view text, const WindowSize& size) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with("{needed}")) {
      out += SizeText(console::kColumns, console::kRows - 1);
      i += 8;
    } else if (text.substr(i).starts_with("{size}")) {
      out += SizeText(size.columns, size.rows);
      i += 6;
    } else {
      if (text[i] >= 0x20 && text[i] < 0x7F) out.push_back(text[i]);
      ++i;
    }
  }
  return out;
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
      const WindowSize size = CurrentSize();
      if (!size.FitsWithoutFirstRow()) return;
      FitRows(size);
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

void PosixTerminal::FitRows(const WindowSize& size) {
  const bool short_window = !size.Fits();
  if (short_window && !resize_asked_) {
    resize_asked_ = true;
    Write(size.columns == console::kColumns ? kResizeRequest : kRowsRequest);
  }
  renderer_.SetHiddenRows(short_window ? 1 : 0);
}

// Shows why nothing is painted and waits for a resize that makes the window big enough.
// Keys typed meanwhile are kept. A break or the end of the input stops the wait.
bool PosixTerminal::WaitForFittingSize() {
  bool asked = false;
  WindowSize told{0, 0};
  for (;;) {
    const WindowSize size = CurrentSize();
    if (size.FitsWithoutFirstRow()) {
      size_checked_ = true;
      if (asked) renderer_.Invalidate();  // the message is on the screen
      FitRows(size);
      return true;
    }
    if (!(size == told)) {
      told = size;
      std::string message(kClearForMessage);
      message += FillSizes(presentation_.small_window_text, size);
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
