// The signals the terminal front end answers. Handlers only record: a flag per kind and a
// byte into a self-pipe, so a poll() on WakeFd() wakes for them. The front end takes the
// records at its next look. Fatal signals are the exception: they give the terminal back
// (one precomputed write and the saved settings) and then die by the default action.
#pragma once

#include <termios.h>

#include <string_view>

namespace mirelka::console {

struct SignalEvents {
  bool break_signal = false;  // SIGINT, SIGTERM, SIGHUP or SIGQUIT from outside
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
  // Takes and clears what was recorded.
  SignalEvents Take();
  // Puts the replaced handlers back; safe to call more than once.
  void Restore();

  // What a fatal signal does before the default action: writes `bytes` (at most 63) to
  // `out_fd` and puts `saved` back on `in_fd`.
  static void ArmTerminalRestore(int in_fd, const termios& saved, int out_fd,
                                 std::string_view bytes);
  static void DisarmTerminalRestore();

 private:
  int wake_read_ = -1;
  int wake_write_ = -1;
  bool installed_ = false;
};

}  // namespace mirelka::console
