// The terminal front end's one implementation on POSIX: its state, shared by the files that
// take over and give back the terminal, present the screen and read the keys.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"
#include "terminal/signal_watch.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_replies.hpp"

namespace mirelka::terminal {

inline constexpr int kInputFd = STDIN_FILENO;
inline constexpr int kOutputFd = STDOUT_FILENO;
inline constexpr std::string_view kHideCursor = "\x1b[?25l";

struct WindowSize {
  int columns = console::kColumns;
  int rows = console::kRows;
  bool operator==(const WindowSize&) const = default;
  bool Fits() const { return columns >= console::kColumns && rows >= console::kRows; }
  // A terminal of 24 rows (the common default) shows the screen without its first row.
  bool FitsWithoutFirstRow() const {
    return columns >= console::kColumns && rows >= console::kRows - 1;
  }
};

class PosixTerminal final : public Terminal {
 public:
  using Clock = std::chrono::steady_clock;

  PosixTerminal(const Presentation& presentation, const charset::LocaleCodeSet& code_set);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Present(const console::Screen& screen, bool cursor_visible) override;
  console::InputNews WaitInput(std::deque<console::Key>& keys) override;
  console::InputNews PollInput(std::deque<console::Key>& keys) override;
  console::InputNews WaitInputOr(int fd, std::deque<console::Key>& keys, bool block) override;
  bool NewsPending() const override;
  void BeginEnd() override { ending_ = true; }
  int StartRow() const override { return start_row_; }
  int StartColumn() const override { return start_column_; }
  void Finish() override;

 private:
  // terminal.cpp: taking over the standard streams.
  void Start();
  // raw_mode.cpp: raw mode, the keys typed before it, and what the end gives back.
  void EnterRawMode();
  void CountTypedAhead();
  void GiveBackSettings();
  // What a fatal signal writes before it gives the settings back: the end's bytes.
  std::string RestoreBytes() const;
  // Arms the fatal-signal restore with the saved settings and RestoreBytes().
  void ArmRestore();
  // Arms it again when what the end writes has changed since (after the first paint).
  void RearmIfEndChanged();
  // startup_query.cpp: where the cursor stands, whether it is visible, and whether the
  // terminal shows 24-bit colour.
  void AskStartupState();

  // screen_output.cpp: presenting the screen, and the gate that waits for a big enough
  // window.
  void Show();
  bool WaitForFittingSize();
  // Shows the screen without its first row on a window of 24 rows, after asking once for 25.
  void FitRows(const WindowSize& size);
  WindowSize CurrentSize() const;
  void Write(std::string_view bytes);

  // key_input.cpp: waiting on the keys and the signals, reading and decoding the keys.
  void TakeSignals(bool pipe_ready = false);
  // Blocks until input, a signal, the Esc timeout or `other_fd` (when not -1) being
  // readable; reads what came. True when `other_fd` is readable.
  bool WaitOnce(int timeout_ms, int other_fd = -1);
  void ReadInput();
  // Notes a break (or `news`' breaks) for the next hand-over; a second one before it is
  // marked as repeated.
  void NoteBreaks(const console::InputNews& news);
  // The key input is over: a terminal's input ending is a hang-up.
  void NoteInputEnd();
  void FlushHeld();
  // Keeps the oldest kMaxTypedAhead keys; the rest of a flood is dropped.
  void BoundTyped();
  bool HoldingSequence() const { return replies_.Holding() || decoder_.Pending(); }
  int EscapeTimeoutLeft() const;
  bool NewsWaiting() const { return !typed_.empty() || news_.break_key || news_.input_ended; }
  console::InputNews Hand(std::deque<console::Key>& keys);

  SignalWatch signals_;  // first: handlers are in place before raw mode
  Presentation presentation_;
  bool colour_settled_ = true;  // the environment alone chose the colour mode
  bool resize_asked_ = false;   // the terminal was asked once for 25 rows
  bool input_tty_ = false;      // standard input is a terminal: raw mode, settings given back
  bool output_tty_ = false;     // standard output is a terminal: its size counts, resizes repaint
  termios saved_{};
  bool raw_ = false;
  std::size_t cooked_left_ = 0;  // bytes still to read that were typed in cooked mode
  bool found_visible_ = true;
  std::string armed_end_;  // the bytes the fatal-signal restore writes
  int start_row_ = 1;
  int start_column_ = 1;

  Renderer renderer_;
  KeyDecoder decoder_;
  StartupReplies replies_;
  std::deque<console::Key> typed_;  // decoded, not yet handed to the console
  console::InputNews news_;         // likewise
  bool input_end_told_ = false;     // WaitInputOr has reported the input end once
  Clock::time_point last_byte_{};
  Clock::time_point last_look_{};

  // A copy of the screen as last presented, to repaint after a resize or a continue while
  // the console waits for a key.
  console::Screen shown_screen_;
  bool shown_ = false;  // shown_screen_ holds a screen: after a Present, before Finish
  bool shown_visible_ = false;
  bool repaint_ = false;
  bool size_checked_ = false;   // the window was found big enough since the last resize
  bool size_given_up_ = false;  // a break or input end stopped a wait for a bigger window
  bool output_gone_ = false;
  bool ending_ = false;  // the end's writes have begun: each waits only kEndWriteWaitMs
  bool finished_ = false;
  std::string out_;
};

}  // namespace mirelka::terminal
