// The signal handlers of the terminal front end, their self-pipe and the fatal-signal restore.
#include "terminal/signal_watch.hpp"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/nonblocking_pipe.hpp"
#include "console/quiet_thread.hpp"
#include "console/signal_default.hpp"
#include "console/write_all.hpp"

namespace mirelka::terminal {

namespace {

// kFatalIfDefault: a signal whose default action ends the process, taken over only while
// it has that default (a profiler's or debugger's own handler is left alone).
enum class Kind { kBreak, kResize, kContinue, kFatal, kFatalIfDefault, kIgnore };

struct Watched {
  int number;
  Kind kind;
};

constexpr Watched kWatched[] = {
    {SIGINT, Kind::kBreak},
    {SIGTERM, Kind::kBreak},
    {SIGHUP, Kind::kBreak},
    {SIGQUIT, Kind::kBreak},
    {SIGWINCH, Kind::kResize},
    {SIGCONT, Kind::kContinue},
    // Ctrl+Z is an ordinary key in raw mode; a stop request from outside is not honoured,
    // since the terminal would be left raw while the shell has it.
    {SIGTSTP, Kind::kIgnore},
    // A closed pipe on standard output shows as EPIPE from write(), and the program ends
    // quietly; dying of SIGPIPE would leave a raw terminal on the input behind.
    {SIGPIPE, Kind::kIgnore},
    {SIGSEGV, Kind::kFatal},
    {SIGBUS, Kind::kFatal},
    {SIGFPE, Kind::kFatal},
    {SIGILL, Kind::kFatal},
    {SIGABRT, Kind::kFatal},
    {SIGSYS, Kind::kFatal},
    {SIGTRAP, Kind::kFatalIfDefault},
    {SIGXCPU, Kind::kFatalIfDefault},
    {SIGXFSZ, Kind::kFatalIfDefault},
    {SIGUSR1, Kind::kFatalIfDefault},
    {SIGUSR2, Kind::kFatalIfDefault},
    {SIGALRM, Kind::kFatalIfDefault},
    {SIGVTALRM, Kind::kFatalIfDefault},
    {SIGPROF, Kind::kFatalIfDefault},
// Linux's own; other systems have not all of them.
#ifdef SIGPOLL
    {SIGPOLL, Kind::kFatalIfDefault},
#endif
#ifdef SIGPWR
    {SIGPWR, Kind::kFatalIfDefault},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, Kind::kFatalIfDefault},
#endif
};

// Process-wide state the handlers reach. Handlers run on the main thread only (every
// other thread is quiet, console/quiet_thread.hpp) and block every asynchronous signal
// while they run, so two never run at once; a fault on another thread is the one
// exception, and the restore below is serialised for it. The flags are lock-free
// atomics rather than volatile for that case too.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_break{0};
std::atomic<int> g_hang_up{0};
std::atomic<int> g_resize{0};
std::atomic<int> g_continue{0};
std::atomic<int> g_wake_fd{-1};
// The first break signal received: the program ends by it once the terminal is back.
// Never cleared while the watch is in place: a second break signal, taken or not, finds
// it set.
std::atomic<int> g_break_signal{0};

// The terminal restore: nothing owed, owed (the data below is complete), or being made
// (by a handler, or the main thread changing the data). Whoever finds it being made
// waits until it is done, so that nobody ends the process in the middle of a restore.
enum RestoreState : int { kNothingOwed = 0, kOwed = 1, kRestoring = 2 };
std::atomic<int> g_restore{kNothingOwed};
int g_restore_in_fd = -1;
int g_restore_out_fd = -1;
termios g_restore_termios{};
char g_restore_bytes[64];
std::size_t g_restore_length = 0;

std::array<struct sigaction, std::size(kWatched)> g_previous{};

void Wake() {
  const int fd = g_wake_fd.load();
  if (fd < 0) return;
  const int saved_errno = errno;
  const char byte = 0;
  // A full pipe already wakes the poll; the byte may then be lost.
  [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
  errno = saved_errno;
}

// Takes the restore for the caller: true when it was owed (the caller then makes it and
// calls ReleaseRestore), false when nothing is owed. Waits while someone else makes it,
// though not for ever: a fault inside a restore would otherwise wait for itself, and a
// fatal signal must end the process whatever. Only async-signal-safe calls.
bool ClaimRestore() {
  // Longer than a restore takes: its bounded write, then a tcsetattr that does not wait.
  constexpr int kMaxPauses = kEndWriteWaitMs + 250;
  for (int pauses = 0;; ++pauses) {
    int expected = kOwed;
    if (g_restore.compare_exchange_strong(expected, kRestoring, std::memory_order_acquire)) {
      return true;
    }
    if (expected == kNothingOwed || pauses == kMaxPauses) return false;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

void ReleaseRestore(RestoreState next) { g_restore.store(next, std::memory_order_release); }

// Gives the terminal back with one fixed write, as far as the terminal takes it within
// kEndWriteWaitMs, and the saved settings, which do not wait for the output. Only
// async-signal-safe calls (console::WriteAllWithin makes only such calls).
void RestoreFromHandler() {
  if (!ClaimRestore()) return;
  const int saved_errno = errno;
  console::WriteAllWithin(g_restore_out_fd, std::string_view(g_restore_bytes, g_restore_length),
                          kEndWriteWaitMs);
  tcsetattr(g_restore_in_fd, TCSANOW, &g_restore_termios);
  errno = saved_errno;
  ReleaseRestore(kNothingOwed);
}

void OnBreak(int number) {
  int none = 0;
  // A second break signal means the first has not ended the program yet: it is stuck in
  // a call that does not come back (a write the terminal holds up), or in a long stretch
  // without output. Either way it ends here, with the terminal given back, by the first
  // signal.
  if (!g_break_signal.compare_exchange_strong(none, number)) {
    RestoreFromHandler();
    console::DieBy(g_break_signal.load());
  }
  if (number == SIGHUP) g_hang_up = 1;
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
  RestoreFromHandler();
  // Delivered when this handler returns (the signal is blocked while it runs).
  console::RaiseWithDefaultAction(number);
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
    case Kind::kFatalIfDefault:
      return OnFatal;
    case Kind::kIgnore:
      return SIG_IGN;
  }
  return SIG_DFL;
}

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (console::OpenNonBlockingPipe(fds)) {
    wake_read_ = fds[0];
    wake_write_ = fds[1];
  }
  g_break = 0;
  g_hang_up = 0;
  g_break_signal = 0;
  g_resize = 0;
  g_continue = 0;
  g_wake_fd = wake_write_;
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    const Kind kind = kWatched[i].kind;
    if (kind == Kind::kFatalIfDefault || kind == Kind::kBreak) {
      struct sigaction current {};
      sigaction(kWatched[i].number, nullptr, &current);
      const bool plain = (current.sa_flags & SA_SIGINFO) == 0;
      // A break signal ignored by whoever started us (nohup, a background job) stays
      // ignored; a signal with a handler of someone else's keeps it.
      const bool keep = kind == Kind::kBreak ? plain && current.sa_handler == SIG_IGN
                                             : !(plain && current.sa_handler == SIG_DFL);
      if (keep) {
        g_previous[i] = current;  // Restore puts back what is there anyway
        continue;
      }
    }
    struct sigaction action {};
    action.sa_handler = HandlerOf(kWatched[i].kind);
    // A handler is never interrupted by another one, on this thread or (all other
    // threads being quiet) any other.
    action.sa_mask = console::AsynchronousSignals();
    // Interrupted calls restart where they can; poll() is woken by the pipe anyway. Not
    // on a break: a call that waits for something other than our input comes back with
    // EINTR then, so the break is seen (taking over the terminal from a background
    // process group, say, which stops us until a continue and would only stop us again).
    action.sa_flags = kind == Kind::kBreak ? 0 : SA_RESTART;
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

bool SignalWatch::Any() {
  return g_break.load() != 0 || g_resize.load() != 0 || g_continue.load() != 0;
}

bool SignalWatch::BreakReceived() { return g_break_signal.load() != 0; }

SignalEvents SignalWatch::Take() {
  // Drain first, then read the flags: a signal arriving in between leaves its byte in
  // the pipe (one spurious wake-up) rather than a flag without a wake-up.
  if (wake_read_ >= 0) {
    char buffer[64];
    while (read(wake_read_, buffer, sizeof buffer) > 0) {
    }
  }
  SignalEvents events;
  events.break_signal = g_break.exchange(0) != 0;
  events.hang_up = g_hang_up.exchange(0) != 0;
  events.resized = g_resize.exchange(0) != 0;
  events.continued = g_continue.exchange(0) != 0;
  return events;
}

void SignalWatch::Restore() {
  if (!installed_) return;
  installed_ = false;
  DisarmTerminalRestore();
  for (std::size_t i = 0; i < std::size(kWatched); ++i) {
    sigaction(kWatched[i].number, &g_previous[i], nullptr);
  }
}

void SignalWatch::ArmTerminalRestore(int in_fd, const termios& saved, int out_fd,
                                     std::string_view bytes) {
  // Taken as if for a restore, so that no handler reads the data half changed; and with
  // the signals held off meanwhile, since a handler on this very thread would wait for
  // the change for ever.
  const HoldSignals held;
  for (int expected = g_restore.load();;) {
    if (expected != kRestoring && g_restore.compare_exchange_weak(expected, kRestoring)) break;
    if (expected == kRestoring) {
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      expected = g_restore.load();
    }
  }
  g_restore_in_fd = in_fd;
  g_restore_out_fd = out_fd;
  g_restore_termios = saved;
  g_restore_length = std::min(bytes.size(), sizeof g_restore_bytes - 1);
  std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
  ReleaseRestore(kOwed);
}

void SignalWatch::DisarmTerminalRestore() {
  int expected = kOwed;
  g_restore.compare_exchange_strong(expected, kNothingOwed);
}

void SignalWatch::EndByReceivedBreakSignal() {
  const int number = g_break_signal.load();
  if (number != 0) console::DieBy(number);
}

SignalWatch::HoldSignals::HoldSignals() {
  const sigset_t blocked = console::AsynchronousSignals();
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

SignalWatch::HoldSignals::~HoldSignals() {
  // A SIGQUIT sent meanwhile now meets its default action, which would write a core file.
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGQUIT) == 1) {
    console::NoCoreFileFor(SIGQUIT);
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace mirelka::terminal
