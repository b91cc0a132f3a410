// The signals the terminal front end answers. Handlers only record: a flag per kind and a
// byte into a self-pipe, so a poll() on WakeFd() wakes for them. The front end takes the
// records at its next look. Fatal signals are the exception: they give the terminal back
// (one precomputed write and the saved settings) and then die by the default action; so
// does a second break signal, wherever the program is (the first one ends it at its next
// output or key wait, which may be far off, or never come while output is blocked).
// Nothing in a handler waits on the terminal: the write takes what the terminal takes
// within kEndWriteWaitMs, and the settings are put back without waiting for the output.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace mirelka::terminal {

// How long the end waits for a terminal that takes no output (a stalled connection, a
// window that stopped reading) before it goes on without: the restore of a handler, and
// every write of the program's own end.
inline constexpr int kEndWriteWaitMs = 250;

struct SignalEvents {
  bool break_signal = false;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT from outside
  bool hang_up = false;       // SIGHUP among them: the terminal may be gone
  bool resized = false;       // SIGWINCH
  bool continued = false;     // SIGCONT: someone may have changed the terminal meanwhile
};

// Only one may exist at a time (the handlers reach it through process-wide state).
class SignalWatch {
 public:
  // Installs the handlers, remembering the ones they replace. SIGTSTP from outside and
  // SIGPIPE are ignored while the watch is in place; every other signal that would end
  // the process gives the terminal back first (the rarer ones only while nobody else
  // handles them).
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable while a signal is recorded and not yet taken.
  int WakeFd() const { return wake_read_; }
  // Whether anything was recorded since the last Take; no system call.
  static bool Any();
  // Whether a break signal has come since the watch was put in place (taken or not): the
  // program is on its way out. No system call.
  static bool BreakReceived();
  // Takes and clears what was recorded.
  SignalEvents Take();
  // Puts the replaced handlers back; safe to call more than once.
  void Restore();

  // What a fatal signal does before the default action: writes `bytes` (at most 63) to
  // `out_fd`, as far as it takes them within kEndWriteWaitMs, and puts `saved` back on
  // `in_fd`.
  static void ArmTerminalRestore(int in_fd, const termios& saved, int out_fd,
                                 std::string_view bytes);
  static void DisarmTerminalRestore();

  // After the terminal has been given back: if a break signal was received, ends the
  // process by it with its default action (a shell sees 128 + its number). Returns
  // otherwise.
  static void EndByReceivedBreakSignal();

  // Holds every asynchronous signal off the calling thread while it lives: for the main
  // thread's own hand-back of the terminal, which no handler may then cut into, and for a
  // change of what a handler would give back. Signals sent meanwhile are delivered when
  // it ends, to the handlers (or default actions) in place then.
  class HoldSignals {
   public:
    HoldSignals();
    ~HoldSignals();
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

   private:
    sigset_t previous_;
  };

 private:
  int wake_read_ = -1;
  int wake_write_ = -1;
  bool installed_ = false;
};

}  // namespace mirelka::terminal
