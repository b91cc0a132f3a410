// Opening and reading GEO.### read-only; its errors as failure numbers.
#include "lookup/gazetteer_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "lookup/failure_codes.hpp"
#include "lookup/failure_sites.hpp"

namespace mirelka::lookup {

std::size_t ReadDescriptor(int fd, char* buffer, std::size_t size, FailurePosition position) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) RaiseFailure(FailureForErrno(errno), position);
  }
}

namespace {

// The terminal the program runs on, by any of its names (/dev/tty too): the controlling
// terminal, or the terminal of the keys or the screen.
bool IsOwnTerminal(int fd, const struct stat& status) {
  if (!S_ISCHR(status.st_mode) || isatty(fd) != 1) return false;
  // The session of a terminal is told only to a process it is the controlling terminal of.
  if (tcgetsid(fd) != -1) return true;
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat other {};
    if (isatty(standard) == 1 && ::fstat(standard, &other) == 0 &&
        other.st_rdev == status.st_rdev) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void CloseAndRaise(int fd, int failure) {
  ::close(fd);
  RaiseFailure(failure, site::kOpenGazetteer);
}

}  // namespace

GazetteerFile::GazetteerFile(WaitReadable wait_readable) {
  // Read-only, never created, no controlling terminal taken over even if the name is a
  // device; the descriptor does not leak into other programs. With a waiter, without
  // waiting: opening a FIFO would wait for a writer, with the keyboard unwatched.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (wait_readable ? O_NONBLOCK : 0);
  int fd = -1;
  do {
    fd = ::open(kGazetteerName, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFailure(FailureForErrno(errno), site::kOpenGazetteer);
  struct stat status {};
  if (::fstat(fd, &status) != 0) CloseAndRaise(fd, FailureForErrno(errno));
  // A directory opens read-only without complaint; it is no file to read (access denied).
  if (S_ISDIR(status.st_mode)) CloseAndRaise(fd, FailureForErrno(EISDIR));
  if (IsOwnTerminal(fd, status)) {
    CloseAndRaise(fd, FailureForSystemError(kOwnTerminalSystemError));
  }
  if (wait_readable && S_ISREG(status.st_mode)) {
    // Reads of a regular file do not wait for anyone: they go straight on, as ever.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else if (wait_readable) {
    wait_readable_ = std::move(wait_readable);
  }
  fd_ = fd;
  regular_ = S_ISREG(status.st_mode);
  size_ = regular_ && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

GazetteerFile::~GazetteerFile() { Close(); }

std::size_t GazetteerFile::Read(char* buffer, std::size_t size) {
  const FailurePosition position = first_read_done_ ? site::kReadNextBlock : site::kReadFirstBlock;
  first_read_done_ = true;
  if (!wait_readable_) return ReadDescriptor(fd_, buffer, size, position);
  for (;;) {
    wait_readable_(fd_);
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    // Readable turned out to mean nothing yet (another reader took it): wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      RaiseFailure(FailureForErrno(errno), position);
    }
  }
}

std::size_t GazetteerFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset,
                                  int& error) {
  error = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) {
      error = errno;
      return 0;
    }
  }
}

void GazetteerFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace mirelka::lookup
