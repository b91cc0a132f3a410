// Raw mode for the keys, the keys typed before it, and the settings given back at the end.
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <string>

#include "terminal/posix_terminal.hpp"

namespace mirelka::terminal {

void PosixTerminal::EnterRawMode() {
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  // A break condition on a serial line or the Linux console still arrives as SIGINT.
  raw.c_iflag |= BRKINT;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ArmRestore();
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
  // TCSANOW: a terminal that takes no output would hold a TCSADRAIN for ever, and the
  // end's bytes already written are not changed by the settings (output is processed as
  // it is written). Keys typed meanwhile stay for the shell (TCSAFLUSH would throw them
  // away).
  while (tcsetattr(kInputFd, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  raw_ = false;
}

std::string PosixTerminal::RestoreBytes() const { return renderer_.EndBytes(found_visible_); }

void PosixTerminal::ArmRestore() {
  // The signal watch holds the signals off while it changes the restore data; handlers
  // read only its copy, never armed_end_.
  armed_end_ = RestoreBytes();
  SignalWatch::ArmTerminalRestore(kInputFd, saved_, kOutputFd, armed_end_);
}

void PosixTerminal::RearmIfEndChanged() {
  // Armed only where there are settings to give back, as at the start.
  if (input_tty_ && RestoreBytes() != armed_end_) ArmRestore();
}

}  // namespace mirelka::terminal
