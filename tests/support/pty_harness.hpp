// Runs a program on a pseudo-terminal for end-to-end tests: the output is read with
// deadlines (poll, never fixed sleeps), keys are sent as bytes, signals and window size
// changes are delivered, and the terminal settings can be compared with those before the
// run. The harness keeps the terminal's slave side open itself, so the settings stay
// readable after the program has gone.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::testing {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kOutputDeadline = 5s;

struct PtyOptions {
  std::string binary;
  std::vector<std::string> args;  // after the program name
  std::string cwd;
  int rows = 25;
  int columns = 80;
  // The program's whole environment.
  std::vector<std::string> env = {"LC_ALL=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"};
  // PtyProcess only: one standard stream away from the terminal (which stays the
  // controlling terminal and the other stream). Empty: the terminal.
  std::string stdin_path;
  std::string stdout_path;
  // PtyProcess only: standard input closed.
  bool stdin_closed = false;
  // Standard error to this file (both runners). Empty: the terminal, or the test's own.
  std::string stderr_path;
  // Standard output a pipe whose reading end is already closed.
  bool stdout_closed_pipe = false;
  // Signals the program starts with ignored.
  std::vector<int> ignored_signals;
  // PtyProcess only: typed on the terminal in its default cooked mode before the program
  // starts (printable ASCII, CR and LF). The program is started once the terminal has
  // taken them in, that is once their echo has come back; the echo stays in Output().
  std::string typed_ahead;
};

class PtyProcess {
 public:
  explicit PtyProcess(const PtyOptions& options);
  ~PtyProcess();  // a program still running is killed
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Everything the program wrote so far.
  const std::string& Output() const { return output_; }
  // Reads until `text` appears in the output at or after `from`; false at the deadline.
  bool WaitForOutput(std::string_view text, std::size_t from = 0,
                     std::chrono::milliseconds deadline = kOutputDeadline);

  void Send(std::string_view bytes);
  void Signal(int number);
  // Sends `count` signals back to back, as fast as kill() goes; stops early once the
  // program has gone.
  void SignalBurst(int number, int count);
  // Changes the window size; the program gets SIGWINCH.
  void Resize(int rows, int columns);
  // Closes the terminal as a terminal emulator that quits does: the program's side hangs
  // up. Nothing is read or sent afterwards.
  void HangUp();
  // Waits for the end, reading the output meanwhile: the exit status, or 128 + the
  // signal number for a program killed by a signal; nothing at the deadline.
  std::optional<int> WaitExit(std::chrono::milliseconds deadline = kOutputDeadline);
  // As WaitExit, but nothing is read from the terminal meanwhile: a terminal that stopped
  // taking output stays stopped.
  std::optional<int> WaitExitUnread(std::chrono::milliseconds deadline = kOutputDeadline);
  // Whether the program is blocked in a write (to a terminal nobody reads, say).
  bool BlockedWriting() const;
  // Fills the terminal's output with bytes of our own until it takes no more, as a
  // terminal that stopped reading would be: the program's next write blocks. Read
  // nothing afterwards to keep it so.
  void FillOutput();

  const termios& SettingsBefore() const { return before_; }
  termios SettingsNow() const;
  pid_t pid() const { return pid_; }
  // Changes the settings behind the program's back, as a shell does while it is stopped.
  void SetSettings(const termios& settings);

 private:
  // Writes `bytes` before the program starts and waits until the terminal has taken them.
  void TypeAhead(std::string_view bytes);
  // Reads what is there, waiting at most `timeout_ms`; false when nothing came.
  bool ReadSome(int timeout_ms);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  std::optional<int> status_;
  termios before_{};
  std::string output_;
};

// Whether two terminal settings are the same (what `stty -g` prints for each).
bool SameSettings(const termios& a, const termios& b);
// The differing fields, for a failure message.
std::string SettingsDifference(const termios& a, const termios& b);

// Runs a program with standard input and output redirected from and to files (no
// terminal): the exit status as in WaitExit, nothing at the deadline (then it is killed).
// An empty `input_path` or `output_path` starts it with that stream closed.
std::optional<int> RunWithFiles(const PtyOptions& options, const std::string& input_path,
                                const std::string& output_path,
                                std::chrono::milliseconds deadline = kOutputDeadline);

// A fresh empty directory, removed with its files when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  void WriteFile(const std::string& name, std::string_view content) const;

 private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace mirelka::testing
