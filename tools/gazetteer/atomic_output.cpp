// A temporary file beside the output, renamed into place when complete; removed on
// errors and on break signals.
#include "tools/gazetteer/atomic_output.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "console/signal_default.hpp"
#include "console/write_all.hpp"
#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/message_text.hpp"

namespace mirelka::gazetteer {

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The unfinished file a signal handler removes. Set and cleared only with the signals
// blocked, so the handler never sees half a name.
char g_unfinished[PATH_MAX + 16];
volatile sig_atomic_t g_unfinished_set = 0;

extern "C" void RemoveUnfinishedAndDie(int signal_number) {
  if (g_unfinished_set != 0) ::unlink(g_unfinished);
  // Die by the same signal, as without a handler: it is delivered once this returns.
  console::RaiseWithDefaultAction(signal_number);
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As many links in a row as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

// The file `name` names: itself, or through a symbolic link (and links to links) the file
// the last one names, which need not exist yet. A link written relative to its directory
// is taken from there. `shown` is the name in messages.
std::string FollowLinks(const std::string& name, const std::string& shown) {
  std::string path = name;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (links == kMaxLinks) throw Failure(SystemErrorText("cannot write " + shown, ELOOP));
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw Failure(SystemErrorText("cannot write " + shown, errno));
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') || path.find('/') == std::string::npos
               ? target
               : Directory(path) + "/" + target;
  }
}

}  // namespace

void RemoveUnfinishedOutputOnSignals() {
  // Past a file size limit a write then fails with EFBIG and is reported like a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  for (const int s : kSignals) {
    struct sigaction action {};
    if (::sigaction(s, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = RemoveUnfinishedAndDie;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(s, &action, nullptr);
  }
}

AtomicOutput::AtomicOutput(const std::string& path) : name_(Shown(path)) {
  // The system's own following of the links first: /dev/stdout and /proc/self/fd/N lead to
  // the descriptor's file, which need not be a file of any name (a pipe is "pipe:[N]").
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw Failure("cannot write " + name_ + ": it is a directory");
    // The rename would put a regular file in the place of a device, a FIFO or a socket
    // (-o /dev/stdout, say, or /dev/null run as root), so only a regular file is replaced.
    if (!S_ISREG(status.st_mode)) {
      throw Failure("cannot write " + name_ + ": it is not a regular file");
    }
    // A replaced file keeps its permissions, as an editor's save would; the set-id bits
    // are not carried over to a file of new content.
    mode_ = status.st_mode & 0777;
  } else {
    // Readable as any new file would be: mkostemp makes it private.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_ = 0666 & ~mask;
  }
  path_ = FollowLinks(path, name_);
  // Hidden and beside the target, so that the rename stays within one file system.
  std::string temp = Directory(path_) + "/." + BaseName(path_) + ".XXXXXX";
  if (temp.size() >= PATH_MAX) throw Failure("cannot write " + name_ + ": name too long");
  {
    SignalsBlocked blocked;
    std::memcpy(g_unfinished, temp.c_str(), temp.size() + 1);
    fd_ = ::mkostemp(g_unfinished, O_CLOEXEC);
    if (fd_ >= 0) g_unfinished_set = 1;
    temp_path_ = g_unfinished;
  }
  if (fd_ < 0) {
    throw Failure(SystemErrorText("cannot create a temporary file beside " + name_, errno));
  }
  buffer_.reserve(kBufferBytes);
}

AtomicOutput::~AtomicOutput() {
  if (committed_) return;
  if (fd_ >= 0) ::close(fd_);
  SignalsBlocked blocked;
  if (g_unfinished_set != 0) {
    ::unlink(temp_path_.c_str());
    g_unfinished_set = 0;
  }
}

void AtomicOutput::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
  buffer_ += bytes;
  bytes_written_ += bytes.size();
}

void AtomicOutput::Flush() {
  if (const int error = console::WriteAll(fd_, buffer_); error != 0) {
    throw Failure(SystemErrorText("cannot write " + name_, error));
  }
  buffer_.clear();
}

void AtomicOutput::Commit() {
  Flush();
  if (::fchmod(fd_, mode_) != 0) {
    throw Failure(SystemErrorText("cannot set the permissions of " + name_, errno));
  }
  // On disk before the rename, so that a crash cannot leave an empty file in its place.
  if (::fsync(fd_) != 0) throw Failure(SystemErrorText("cannot write " + name_, errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw Failure(SystemErrorText("cannot write " + name_, errno));
  SignalsBlocked blocked;
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    throw Failure(SystemErrorText("cannot replace " + name_, errno));
  }
  g_unfinished_set = 0;
  committed_ = true;
}

}  // namespace mirelka::gazetteer
