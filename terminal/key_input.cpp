// Key input: waiting on the keys and the signals, reading, the start-up replies filtered
// out, decoding, and the Esc timeout.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "terminal/milliseconds_until.hpp"
#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

namespace {

constexpr std::size_t kReadChunk = 4096;
// PollInput looks at the input at most this often; in between it only reads the clock.
constexpr auto kPollInterval = std::chrono::milliseconds(4);
constexpr auto kEscapeTimeout = std::chrono::milliseconds(kEscapeTimeoutMs);

}  // namespace

void PosixTerminal::TakeSignals(bool pipe_ready) {
  // The flags alone say whether there is news; a byte left in the pipe without a flag
  // (a signal that came while the last one was taken) must still be drained, or the
  // next poll() would return at once again and again.
  if (!pipe_ready && !SignalWatch::Any()) return;
  const SignalEvents events = signals_.Take();
  if (events.break_signal) NoteBreaks(console::InputNews{.break_key = true});
  if (events.hang_up) news_.hang_up = true;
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

bool PosixTerminal::WaitOnce(int timeout_ms, int other_fd) {
  // After the end of the input only signals (and the other descriptor) can still come;
  // poll() passes over a negative descriptor.
  pollfd fds[3] = {{signals_.WakeFd(), POLLIN, 0},
                   {news_.input_ended ? -1 : kInputFd, POLLIN, 0},
                   {other_fd, POLLIN, 0}};
  const int ready = poll(fds, 3, timeout_ms);
  if (ready < 0) {
    // Nothing left to wait on but the other descriptor, if there is one.
    if (errno != EINTR) NoteInputEnd();
    return false;
  }
  if (ready == 0) {
    // The Esc timeout ran out (a look without waiting leaves a held sequence alone).
    if (EscapeTimeoutLeft() <= 0) FlushHeld();
    return false;
  }
  if (fds[0].revents != 0) TakeSignals(true);
  if (fds[1].revents != 0) ReadInput();
  return fds[2].revents != 0;
}

void PosixTerminal::NoteBreaks(const console::InputNews& news) {
  if (!news.break_key) return;
  if (news_.break_key || news.repeated_break) news_.repeated_break = true;
  news_.break_key = true;
}

void PosixTerminal::NoteInputEnd() {
  news_.input_ended = true;
  // A terminal does not end its input unless it hung up.
  if (input_tty_) news_.hang_up = true;
}

void PosixTerminal::ReadInput() {
  char buffer[kReadChunk];
  const ssize_t n = read(kInputFd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) {
    // End of file, or EIO after a hang-up: no key can come any more.
    FlushHeld();
    NoteInputEnd();
    return;
  }
  last_byte_ = Clock::now();
  const auto count = static_cast<std::size_t>(n);
  // The first bytes read are the ones typed ahead; they still go through the reply filter.
  for (std::size_t i = 0; i < count && cooked_left_ > 0; ++i, --cooked_left_) {
    if (buffer[i] == '\n') buffer[i] = '\r';
  }
  const std::string_view bytes(buffer, count);
  console::InputNews news;
  if (replies_.Done() && !replies_.Holding()) {
    news = decoder_.Feed(bytes, typed_);
  } else {
    std::string passed;
    replies_.Feed(bytes, passed);
    news = decoder_.Feed(passed, typed_);
  }
  NoteBreaks(news);
  BoundTyped();
}

void PosixTerminal::FlushHeld() {
  std::string passed;
  replies_.Release(passed);
  NoteBreaks(decoder_.Feed(passed, typed_));
  NoteBreaks(decoder_.Flush(typed_));
  BoundTyped();
}

void PosixTerminal::BoundTyped() {
  if (typed_.size() > console::kMaxTypedAhead) typed_.resize(console::kMaxTypedAhead);
}

console::InputNews PosixTerminal::Hand(std::deque<console::Key>& keys) {
  for (const console::Key& key : typed_) keys.push_back(key);
  typed_.clear();
  console::InputNews news = news_;
  // Reported once; the input end stays.
  news_.break_key = false;
  news_.repeated_break = false;
  news_.hang_up = false;
  return news;
}

console::InputNews PosixTerminal::WaitInput(std::deque<console::Key>& keys) {
  for (;;) {
    TakeSignals();
    if (repaint_ && shown_ && !finished_) Show();
    if (NewsWaiting()) return Hand(keys);
    WaitOnce(EscapeTimeoutLeft());
  }
}

console::InputNews PosixTerminal::WaitInputOr(int fd, std::deque<console::Key>& keys, bool block) {
  for (bool looked = false;; looked = true) {
    TakeSignals();
    if (repaint_ && shown_ && !finished_) Show();
    const bool end_news = news_.input_ended && !input_end_told_;
    if (!typed_.empty() || news_.break_key || news_.hang_up || end_news) {
      input_end_told_ = news_.input_ended;
      return Hand(keys);
    }
    if (looked && !block) return Hand(keys);
    const int timeout = block ? EscapeTimeoutLeft() : 0;
    if (WaitOnce(timeout, fd)) {
      console::InputNews news = Hand(keys);
      news.ready = true;
      return news;
    }
  }
}

bool PosixTerminal::NewsPending() const { return SignalWatch::Any() || news_.hang_up; }

console::InputNews PosixTerminal::PollInput(std::deque<console::Key>& keys) {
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

}  // namespace mirelka::terminal
