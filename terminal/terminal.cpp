#include "terminal/terminal.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/key_decoder.hpp"
#include "terminal/renderer.hpp"
#include "terminal/signal_watch.hpp"
#include "terminal/terminal_replies.hpp"

namespace mirelka::console {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;
constexpr std::size_t kReadChunk = 4096;
// How long the start-up queries wait for their answers.
constexpr auto kQueryTimeout = std::chrono::milliseconds(200);
// PollInput looks at the input at most this often; in between it only reads the clock.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr auto kEscapeTimeout = std::chrono::milliseconds(kEscapeTimeoutMs);

// Ask the cursor visibility (DECRQM) before the position: a terminal that knows the
// query answers it first, so the position report closes the start-up answers.
constexpr std::string_view kStartupQuery = "\x1b[?25$p\x1b[6n";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kResizeRequest = "\x1b[8;25;80t";

bool NamesUtf8(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  } else {
    // A locale that is named but not installed here (common over ssh) still tells the
    // encoding the user's terminal speaks; the setting that would have won decides.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        utf8 = NamesUtf8(value);
        break;
      }
    }
  }
  // Only the output encoding is wanted; the rest of the program keeps the C locale.
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Both descriptors lead to the same terminal, so answers to what is written come back
// on the input.
bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

// A closed standard stream would be taken by the next descriptor opened (the self-pipe,
// the gazetteer, the sound device), and the screen's bytes or the keys would go there.
void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is taken, and every lower one is open: this is fd.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

struct WindowSize {
  int columns = kColumns;
  int rows = kRows;
  bool operator==(const WindowSize&) const = default;
  bool Fits() const { return columns >= kColumns && rows >= kRows; }
};

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void Present(const Screen& screen, bool cursor_visible) override;
  InputNews WaitInput(std::deque<Key>& keys) override;
  InputNews PollInput(std::deque<Key>& keys) override;
  int StartRow() const override { return start_row_; }
  int StartColumn() const override { return start_column_; }
  void Finish(const Screen& screen) override;

 private:
  void Start();
  void EnterRawMode();
  void CountTypedAhead();
  void GiveBackSettings();
  void AskStartupState();
  std::string RestoreBytes() const;

  void Show();
  bool WaitForFittingSize();
  WindowSize CurrentSize() const;

  void TakeSignals(bool pipe_ready = false);
  // Blocks until input, a signal or the Esc timeout; reads what came.
  void WaitOnce(int timeout_ms);
  void ReadInput();
  void FlushHeld();
  bool HoldingSequence() const { return replies_.Holding() || decoder_.Pending(); }
  int EscapeTimeoutLeft() const;
  bool NewsWaiting() const { return !typed_.empty() || news_.break_key || news_.input_ended; }
  InputNews Hand(std::deque<Key>& keys);
  void Write(std::string_view bytes);

  SignalWatch signals_;      // first: handlers are in place before raw mode
  bool input_tty_ = false;   // standard input is a terminal: raw mode, settings given back
  bool output_tty_ = false;  // standard output is a terminal: its size counts, resizes repaint
  bool utf8_ = false;
  termios saved_{};
  bool raw_ = false;
  std::size_t cooked_left_ = 0;  // bytes still to read that were typed in cooked mode
  bool found_visible_ = true;
  int start_row_ = 1;
  int start_column_ = 1;

  Renderer renderer_;
  KeyDecoder decoder_;
  StartupReplies replies_;
  std::deque<Key> typed_;  // decoded, not yet handed to the console
  InputNews news_;         // likewise
  Clock::time_point last_byte_{};
  Clock::time_point last_look_{};

  // The console's screen as last presented, to repaint after a resize or a continue
  // while the console waits for a key. Only used while the console asks for input.
  const Screen* shown_screen_ = nullptr;
  bool shown_visible_ = false;
  bool repaint_ = false;
  bool size_checked_ = false;   // the window was found big enough since the last resize
  bool size_given_up_ = false;  // a break or input end stopped a wait for a bigger window
  bool output_gone_ = false;
  bool finished_ = false;
  std::string out_;
};

PosixTerminal::PosixTerminal() : utf8_(LocaleIsUtf8()), renderer_(utf8_), decoder_(utf8_) {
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
  } else if (output_tty_) {
    // No one to ask (the answer would not come back to us): the start cursor is 1,1.
    Write(kHideCursor);
  }
}

void PosixTerminal::EnterRawMode() {
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  // A break condition on a serial line or the Linux console still arrives as SIGINT.
  raw.c_iflag |= BRKINT;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SignalWatch::ArmTerminalRestore(kInputFd, saved_, kOutputFd, RestoreBytes());
  // TCSANOW, not TCSAFLUSH: keys typed ahead stay. Once changed, the settings stay owed
  // even if setting them again (after a continue) fails.
  if (tcsetattr(kInputFd, TCSANOW, &raw) == 0) raw_ = true;
}

// Bytes typed before raw mode went through the terminal's cooked input: with ICRNL their
// Enter arrived as LF. Now that the settings are raw every queued byte is counted (a cooked
// terminal would count only whole lines), and an LF among them is taken as the Enter it
// was. A later LF is Ctrl+J. Only at the start: after a continue, what is queued may have
// been typed under either settings.
void PosixTerminal::CountTypedAhead() {
  if (!raw_ || (saved_.c_iflag & ICRNL) == 0 || (saved_.c_iflag & IGNCR) != 0) return;
  int queued = 0;
  if (ioctl(kInputFd, FIONREAD, &queued) == 0 && queued > 0) {
    cooked_left_ = static_cast<std::size_t>(queued);
  }
}

void PosixTerminal::GiveBackSettings() {
  if (!raw_) return;
  // TCSADRAIN: the end's output goes out first, and keys typed meanwhile stay for the
  // shell (TCSAFLUSH would throw them away). The drain may be cut short by a signal.
  while (tcsetattr(kInputFd, TCSADRAIN, &saved_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

std::string PosixTerminal::RestoreBytes() const {
  return std::string("\x1b[0m") + (found_visible_ ? "\x1b[?25h" : "\x1b[?25l");
}

void PosixTerminal::AskStartupState() {
  Write(kStartupQuery);
  const Clock::time_point deadline = Clock::now() + kQueryTimeout;
  while (!output_gone_ && !replies_.PositionSeen() && !news_.input_ended) {
    const int left = MillisecondsUntil(deadline);
    if (left == 0) break;
    pollfd input{kInputFd, POLLIN, 0};
    const int ready = poll(&input, 1, left);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) ReadInput();
  }
  if (replies_.PositionSeen()) {
    start_row_ = std::min(replies_.Row(), kRows);
    start_column_ = std::min(replies_.Column(), kColumns);
  }
  if (const auto visible = replies_.CursorVisible()) found_visible_ = *visible;
  SignalWatch::ArmTerminalRestore(kInputFd, saved_, kOutputFd, RestoreBytes());
  Write(kHideCursor);
}

PosixTerminal::~PosixTerminal() {
  if (finished_) return;
  // The console (and its screen) may be gone already: give back what needs no screen.
  Write(RestoreBytes());
  GiveBackSettings();
  signals_.Restore();
}

void PosixTerminal::Finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  out_.clear();
  renderer_.Finish(screen, found_visible_, out_);
  Write(out_);
  GiveBackSettings();
  signals_.Restore();
  shown_screen_ = nullptr;
}

void PosixTerminal::Write(std::string_view bytes) {
  while (!output_gone_ && !bytes.empty()) {
    const ssize_t n = write(kOutputFd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the shared output non-blocking: wait until it takes more.
      pollfd output{kOutputFd, POLLOUT, 0};
      poll(&output, 1, -1);
    } else {
      // EIO after a hang-up, EPIPE from a closed pipe (SIGPIPE is ignored), a full disk:
      // nobody sees the output any more, so the program ends quietly as on a break.
      output_gone_ = true;
      news_.break_key = true;
    }
  }
}

// ---- Output -------------------------------------------------------------------------

void PosixTerminal::Present(const Screen& screen, bool cursor_visible) {
  if (finished_) return;
  shown_screen_ = &screen;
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
  renderer_.Render(*shown_screen_, shown_visible_, out_);
  if (!out_.empty()) Write(out_);  // one write for the whole change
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
      std::string message = "\x1b[0m\x1b[H\x1b[2J";
      message += "mirelka braucht ein Fenster von mindestens 80x25 Zeichen (jetzt " +
                 std::to_string(size.columns) + "x" + std::to_string(size.rows) + ").";
      if (!asked) message += kResizeRequest;
      asked = true;
      Write(message);
      renderer_.Invalidate();
    }
    if (news_.break_key || news_.input_ended || output_gone_) {
      size_given_up_ = true;
      return false;
    }
    WaitOnce(EscapeTimeoutLeft());
    TakeSignals();
  }
}

// ---- Input --------------------------------------------------------------------------

void PosixTerminal::TakeSignals(bool pipe_ready) {
  // The flags alone say whether there is news; a byte left in the pipe without a flag
  // (a signal that came while the last one was taken) must still be drained, or the
  // next poll() would return at once again and again.
  if (!pipe_ready && !SignalWatch::Any()) return;
  const SignalEvents events = signals_.Take();
  if (events.break_signal) news_.break_key = true;
  // While stopped, the shell may have put its own settings back.
  if (events.continued && raw_) EnterRawMode();
  if (events.continued && output_tty_) Write(kHideCursor);
  if ((events.resized || events.continued) && output_tty_) {
    renderer_.Invalidate();
    size_checked_ = false;
    repaint_ = true;
  }
}

int PosixTerminal::EscapeTimeoutLeft() const {
  if (!HoldingSequence()) return -1;
  return MillisecondsUntil(last_byte_ + kEscapeTimeout);
}

void PosixTerminal::WaitOnce(int timeout_ms) {
  pollfd fds[2] = {{signals_.WakeFd(), POLLIN, 0}, {kInputFd, POLLIN, 0}};
  // After the end of the input only signals can still come.
  const nfds_t count = news_.input_ended ? 1 : 2;
  const int ready = poll(fds, count, timeout_ms);
  if (ready < 0) {
    if (errno != EINTR) news_.input_ended = true;  // nothing left to wait on
    return;
  }
  if (ready == 0) {
    FlushHeld();
    return;
  }
  if (fds[0].revents != 0) TakeSignals(true);
  if (count == 2 && fds[1].revents != 0) ReadInput();
}

void PosixTerminal::ReadInput() {
  char buffer[kReadChunk];
  const ssize_t n = read(kInputFd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    // End of file, or EIO after a hang-up: no key can come any more.
    FlushHeld();
    news_.input_ended = true;
    return;
  }
  last_byte_ = Clock::now();
  const auto count = static_cast<std::size_t>(n);
  // The first bytes read are the ones typed ahead; they still go through the reply filter.
  for (std::size_t i = 0; i < count && cooked_left_ > 0; ++i, --cooked_left_) {
    if (buffer[i] == '\n') buffer[i] = '\r';
  }
  const std::string_view bytes(buffer, count);
  InputNews news;
  if (replies_.PositionSeen() && !replies_.Holding()) {
    news = decoder_.Feed(bytes, typed_);
  } else {
    std::string passed;
    replies_.Feed(bytes, passed);
    news = decoder_.Feed(passed, typed_);
  }
  if (news.break_key) news_.break_key = true;
}

void PosixTerminal::FlushHeld() {
  std::string passed;
  replies_.Release(passed);
  if (decoder_.Feed(passed, typed_).break_key) news_.break_key = true;
  if (decoder_.Flush(typed_).break_key) news_.break_key = true;
}

InputNews PosixTerminal::Hand(std::deque<Key>& keys) {
  for (const Key& key : typed_) keys.push_back(key);
  typed_.clear();
  InputNews news = news_;
  news_.break_key = false;  // reported once; the input end stays
  return news;
}

InputNews PosixTerminal::WaitInput(std::deque<Key>& keys) {
  for (;;) {
    TakeSignals();
    if (repaint_ && shown_screen_ != nullptr && !finished_) Show();
    if (NewsWaiting()) return Hand(keys);
    WaitOnce(EscapeTimeoutLeft());
  }
}

InputNews PosixTerminal::PollInput(std::deque<Key>& keys) {
  const Clock::time_point now = Clock::now();
  if (now - last_look_ >= kPollInterval) {
    last_look_ = now;
    TakeSignals();
    if (!news_.input_ended) {
      pollfd input{kInputFd, POLLIN, 0};
      if (poll(&input, 1, 0) > 0) ReadInput();
    }
    if (HoldingSequence() && now - last_byte_ >= kEscapeTimeout) FlushHeld();
  }
  return Hand(keys);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open() {
  OpenMissingStandardStreams();
  return std::make_unique<PosixTerminal>();
}

}  // namespace mirelka::console
