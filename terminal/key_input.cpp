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

namespace mirelka::console {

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
    if (repaint_ && shown_ && !finished_) Show();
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

}  // namespace mirelka::console
