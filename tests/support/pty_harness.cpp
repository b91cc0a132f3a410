// Running a program on a pseudo-terminal for end-to-end tests.
#include "tests/support/pty_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "terminal/milliseconds_until.hpp"

namespace mirelka::testing {

namespace {

using Clock = std::chrono::steady_clock;

using terminal::MillisecondsUntil;

// Through syscall(): this C library's <sys/pidfd.h> declares pidfd_open without C linkage.
int OpenPidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int StatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// argv and envp made before fork, so the child only calls async-signal-safe functions.
struct ExecArguments {
  explicit ExecArguments(const PtyOptions& options) : strings(), env(options.env) {
    strings.push_back(options.binary);
    strings.insert(strings.end(), options.args.begin(), options.args.end());
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
  }
  std::vector<std::string> strings;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// In the child: signals as a fresh process has them, the working directory, the program.
// `ignored` signals start ignored, as nohup or a background job would leave them.
[[noreturn]] void ExecChild(const ExecArguments& exec, const std::string& cwd,
                            const std::vector<int>& ignored) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE}) {
    signal(number, SIG_DFL);
  }
  for (const int number : ignored) signal(number, SIG_IGN);
  // A test that makes the program crash leaves no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  execve(exec.argv[0], exec.argv.data(), exec.envp.data());
  _exit(127);
}

std::optional<int> WaitPidfd(int pidfd, pid_t pid, Clock::time_point deadline) {
  pollfd exited{pidfd, POLLIN, 0};
  for (;;) {
    const int ready = poll(&exited, 1, terminal::MillisecondsUntil(deadline));
    if (ready > 0) break;
    if (ready == 0) return std::nullopt;
    if (errno != EINTR) throw std::runtime_error("poll on pidfd failed");
  }
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return StatusOf(wait_status);
}

// What a terminal in its default cooked mode echoes for typed text: printable ASCII as
// itself, a CR (ICRNL makes it LF) or an LF as CR LF (ONLCR).
std::string CookedEcho(std::string_view typed) {
  std::string echo;
  for (const char c : typed) {
    if (c == '\r' || c == '\n') {
      echo += "\r\n";
    } else if (c >= 0x20 && c < 0x7F) {
      echo.push_back(c);
    } else {
      throw std::invalid_argument("typed_ahead: only printable ASCII, CR and LF");
    }
  }
  return echo;
}

// The file standard error goes to, -1 when it stays where it is.
int OpenErrorFile(const PtyOptions& options) {
  if (options.stderr_path.empty()) return -1;
  const int fd = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + options.stderr_path);
  return fd;
}

}  // namespace

PtyProcess::PtyProcess(const PtyOptions& options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  tcgetattr(slave_, &before_);
  if (!options.typed_ahead.empty()) TypeAhead(options.typed_ahead);
  const ExecArguments exec(options);
  int input = -1;
  int output = -1;
  int broken[2] = {-1, -1};
  if (!options.stdin_path.empty()) input = open(options.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (!options.stdout_path.empty()) {
    output = open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  const int error = OpenErrorFile(options);
  // pipe and fcntl rather than pipe2, which not every system has.
  if (options.stdout_closed_pipe && pipe(broken) == 0) {
    fcntl(broken[1], F_SETFD, FD_CLOEXEC);
    close(broken[0]);
    output = broken[1];
  }
  if ((!options.stdin_path.empty() && input < 0) ||
      ((!options.stdout_path.empty() || options.stdout_closed_pipe) && output < 0)) {
    throw std::runtime_error("cannot open the redirections");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The terminal becomes the child's controlling terminal and its standard streams,
    // less those redirected.
    if (login_tty(slave_) != 0) _exit(125);
    if (input >= 0 && dup2(input, STDIN_FILENO) < 0) _exit(125);
    if (options.stdin_closed) close(STDIN_FILENO);
    if (output >= 0 && dup2(output, STDOUT_FILENO) < 0) _exit(125);
    if (error >= 0 && dup2(error, STDERR_FILENO) < 0) _exit(125);
    ExecChild(exec, options.cwd, options.ignored_signals);
  }
  if (input >= 0) close(input);
  if (output >= 0) close(output);
  if (error >= 0) close(error);
  pidfd_ = OpenPidfd(pid_);
  if (pidfd_ < 0) throw std::runtime_error("pidfd_open failed");
}

PtyProcess::~PtyProcess() {
  if (!status_) {
    kill(pid_, SIGKILL);
    int wait_status = 0;
    while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
  }
  close(pidfd_);
  if (master_ >= 0) close(master_);
  close(slave_);
}

// The line discipline takes written bytes in asynchronously; their echo shows they are
// queued on the input, so the program finds them there when it starts.
void PtyProcess::TypeAhead(std::string_view bytes) {
  const std::string echo = CookedEcho(bytes);
  Send(bytes);
  const Clock::time_point end = Clock::now() + kOutputDeadline;
  while (output_.find(echo) == std::string::npos) {
    pollfd echoed{master_, POLLIN, 0};
    const int ready = poll(&echoed, 1, terminal::MillisecondsUntil(end));
    if (ready == 0) throw std::runtime_error("the terminal did not echo the typed-ahead bytes");
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll on the terminal failed");
    }
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
  }
}

bool PtyProcess::ReadSome(int timeout_ms) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  const nfds_t count = status_ ? 1 : 2;
  const int ready = poll(fds, count, timeout_ms);
  if (ready <= 0) return false;
  bool got = false;
  if (master_ >= 0 && (fds[0].revents & POLLIN)) {
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      got = true;
    }
  }
  if (count == 2 && (fds[1].revents & POLLIN)) {
    int wait_status = 0;
    if (waitpid(pid_, &wait_status, 0) == pid_) status_ = StatusOf(wait_status);
    got = true;
  }
  return got;
}

bool PtyProcess::WaitForOutput(std::string_view text, std::size_t from,
                               std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  for (;;) {
    if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
    const int left = terminal::MillisecondsUntil(end);
    if (left == 0) return false;
    // Once the program is gone, only what is still buffered can come.
    if (!ReadSome(status_ ? 0 : left) && status_) return false;
  }
}

void PtyProcess::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to the terminal failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyProcess::Signal(int number) {
  if (!status_) kill(pid_, number);
}

void PtyProcess::SignalBurst(int number, int count) {
  if (status_) return;
  // Until reaped the process stays a zombie, so its number cannot be taken by another.
  for (int i = 0; i < count; ++i) {
    if (kill(pid_, number) != 0) return;
  }
}

void PtyProcess::HangUp() {
  if (master_ < 0) return;
  close(master_);
  master_ = -1;  // poll() passes over it from now on
}

void PtyProcess::Resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

std::optional<int> PtyProcess::WaitExit(std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  while (!status_) {
    const int left = terminal::MillisecondsUntil(end);
    if (left == 0) return std::nullopt;
    ReadSome(left);
  }
  while (ReadSome(0)) {
  }
  return status_;
}

std::optional<int> PtyProcess::WaitExitUnread(std::chrono::milliseconds deadline) {
  if (!status_) status_ = WaitPidfd(pidfd_, pid_, Clock::now() + deadline);
  return status_;
}

bool PtyProcess::BlockedWriting() const {
  // The system call it is in, and its first argument: write(2) to standard output.
  std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
  std::string number, fd;
  syscall >> number >> fd;
  return number == std::to_string(SYS_write) && fd == "0x1";
}

void PtyProcess::FillOutput() {
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  // Smaller and smaller writes, since a terminal with less room than a write refuses all
  // of it; and again after a pause, since the terminal moves what it has taken on to its
  // reading side's buffer by itself, which makes room again.
  const std::string block(4096, '.');
  for (bool took = true; took;) {
    took = false;
    for (const std::size_t size : {std::size_t{4096}, std::size_t{256}, std::size_t{1}}) {
      while (write(slave_, block.data(), size) > 0) took = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fcntl(slave_, F_SETFL, flags);
}

void PtyProcess::SetSettings(const termios& settings) { tcsetattr(slave_, TCSANOW, &settings); }

termios PtyProcess::SettingsNow() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string SettingsDifference(const termios& a, const termios& b) {
  std::ostringstream out;
  out << std::hex;
  const auto field = [&out](const char* name, unsigned long x, unsigned long y) {
    if (x != y) out << name << " 0x" << x << " -> 0x" << y << "; ";
  };
  field("iflag", a.c_iflag, b.c_iflag);
  field("oflag", a.c_oflag, b.c_oflag);
  field("cflag", a.c_cflag, b.c_cflag);
  field("lflag", a.c_lflag, b.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    field(("cc[" + std::to_string(i) + "]").c_str(), a.c_cc[i], b.c_cc[i]);
  }
  field("ispeed", cfgetispeed(&a), cfgetispeed(&b));
  field("ospeed", cfgetospeed(&a), cfgetospeed(&b));
  return out.str();
}

std::optional<int> RunWithFiles(const PtyOptions& options, const std::string& input_path,
                                const std::string& output_path,
                                std::chrono::milliseconds deadline) {
  const int input = input_path.empty() ? -1 : open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int output = output_path.empty() ? -1
                                         : open(output_path.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if ((!input_path.empty() && input < 0) || (!output_path.empty() && output < 0)) {
    throw std::runtime_error("cannot open the redirection files");
  }
  const int error = OpenErrorFile(options);
  const ExecArguments exec(options);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Its own session: the program cannot reach the terminal the tests run in.
    setsid();
    if (input < 0) {
      close(STDIN_FILENO);
    } else if (dup2(input, STDIN_FILENO) < 0) {
      _exit(125);
    }
    if (output < 0) {
      close(STDOUT_FILENO);
    } else if (dup2(output, STDOUT_FILENO) < 0) {
      _exit(125);
    }
    if (error >= 0 && dup2(error, STDERR_FILENO) < 0) _exit(125);
    ExecChild(exec, options.cwd, options.ignored_signals);
  }
  if (input >= 0) close(input);
  if (output >= 0) close(output);
  if (error >= 0) close(error);
  const int pidfd = OpenPidfd(pid);
  if (pidfd < 0) throw std::runtime_error("pidfd_open failed");
  std::optional<int> status = WaitPidfd(pidfd, pid, Clock::now() + deadline);
  if (!status) {
    kill(pid, SIGKILL);
    WaitPidfd(pidfd, pid, Clock::now() + deadline);
  }
  close(pidfd);
  return status;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mirelka-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& name, std::string_view content) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mirelka::testing
