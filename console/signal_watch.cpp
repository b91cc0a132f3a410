#include "console/signal_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace mirelka::console {

namespace {

enum class Kind { kBreak, kResize, kContinue, kFatal, kIgnore };

struct Watched {
  int number;
  Kind kind;
};

constexpr std::array<Watched, 13> kWatched = {{
    {SIGINT, Kind::kBreak},
    {SIGTERM, Kind::kBreak},
    {SIGHUP, Kind::kBreak},
    {SIGQUIT, Kind::kBreak},
    {SIGWINCH, Kind::kResize},
    {SIGCONT, Kind::kContinue},
    // Ctrl+Z is an ordinary key in raw mode; a stop request from outside is not honoured,
    // since the terminal would be left raw while the shell has it.
    {SIGTSTP, Kind::kIgnore},
    {SIGSEGV, Kind::kFatal},
    {SIGBUS, Kind::kFatal},
    {SIGFPE, Kind::kFatal},
    {SIGILL, Kind::kFatal},
    {SIGABRT, Kind::kFatal},
    {SIGSYS, Kind::kFatal},
}};

// Process-wide state the handlers reach. Written by the main thread only while no handler
// can read it half-made: the armed flag is set last and cleared first.
volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_resize = 0;
volatile std::sig_atomic_t g_continue = 0;
volatile std::sig_atomic_t g_wake_fd = -1;

volatile std::sig_atomic_t g_restore_armed = 0;
int g_restore_in_fd = -1;
int g_restore_out_fd = -1;
termios g_restore_termios{};
char g_restore_bytes[64];
std::size_t g_restore_length = 0;

std::array<struct sigaction, kWatched.size()> g_previous{};

void Wake() {
  const int fd = g_wake_fd;
  if (fd < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already wakes the poll; the byte may then be lost.
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved_errno;
}

void OnBreak(int) {
  g_break = 1;
  Wake();
}

void OnResize(int) {
  g_resize = 1;
  Wake();
}

void OnContinue(int) {
  g_continue = 1;
  Wake();
}

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise.
void OnFatal(int number) {
  if (g_restore_armed != 0) {
    g_restore_armed = 0;
    [[maybe_unused]] const ssize_t n = write(g_restore_out_fd, g_restore_bytes, g_restore_length);
    tcsetattr(g_restore_in_fd, TCSANOW, &g_restore_termios);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(number, &fallback, nullptr);
  // Delivered when this handler returns (the signal is blocked while it runs); a fault
  // that is not re-raised happens again at the same instruction and now ends the process.
  raise(number);
}

void (*HandlerOf(Kind kind))(int) {
  switch (kind) {
    case Kind::kBreak:
      return OnBreak;
    case Kind::kResize:
      return OnResize;
    case Kind::kContinue:
      return OnContinue;
    case Kind::kFatal:
      return OnFatal;
    case Kind::kIgnore:
      return SIG_IGN;
  }
  return SIG_DFL;
}

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  g_break = 0;
  g_resize = 0;
  g_continue = 0;
  g_wake_fd = wake_write_;
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = HandlerOf(kWatched[i].kind);
    sigemptyset(&action.sa_mask);
    // Interrupted calls restart where they can; poll() is woken by the pipe anyway.
    action.sa_flags = SA_RESTART;
    sigaction(kWatched[i].number, &action, &g_previous[i]);
  }
  installed_ = true;
}

SignalWatch::~SignalWatch() {
  Restore();
  g_wake_fd = -1;
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

bool SignalWatch::Any() { return g_break != 0 || g_resize != 0 || g_continue != 0; }

SignalEvents SignalWatch::Take() {
  // Drain first, then read the flags: a signal arriving in between leaves its byte in
  // the pipe (one spurious wake-up) rather than a flag without a wake-up.
  if (wake_read_ >= 0) {
    char buffer[64];
    while (read(wake_read_, buffer, sizeof buffer) > 0) {
    }
  }
  SignalEvents events;
  if (g_break != 0) {
    g_break = 0;
    events.break_signal = true;
  }
  if (g_resize != 0) {
    g_resize = 0;
    events.resized = true;
  }
  if (g_continue != 0) {
    g_continue = 0;
    events.continued = true;
  }
  return events;
}

void SignalWatch::Restore() {
  if (!installed_) return;
  installed_ = false;
  DisarmTerminalRestore();
  for (std::size_t i = 0; i < kWatched.size(); ++i) {
    sigaction(kWatched[i].number, &g_previous[i], nullptr);
  }
}

void SignalWatch::ArmTerminalRestore(int in_fd, const termios& saved, int out_fd,
                                     std::string_view bytes) {
  g_restore_armed = 0;
  g_restore_in_fd = in_fd;
  g_restore_out_fd = out_fd;
  g_restore_termios = saved;
  g_restore_length = std::min(bytes.size(), sizeof g_restore_bytes - 1);
  std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
  g_restore_armed = 1;
}

void SignalWatch::DisarmTerminalRestore() { g_restore_armed = 0; }

}  // namespace mirelka::console
