// Opening and reading GEO.### read-only; its errors as failure numbers.
#include "lookup/scan/gazetteer_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "failure/catalogue.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/mapped_part.hpp"
#include "lookup/scan/mapping_fault_guard.hpp"
#include "lookup/scan/window_check.hpp"

namespace mirelka::scan {

std::size_t ReadDescriptor(int fd, char* buffer, std::size_t size, failure::Position position) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) failure::RaiseFailure(failure::FailureForErrno(errno), position);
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
  failure::RaiseFailure(failure, failure::site::kOpenGazetteer);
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
  if (fd < 0) failure::RaiseFailure(failure::FailureForErrno(errno), failure::site::kOpenGazetteer);
  struct stat status {};
  if (::fstat(fd, &status) != 0) CloseAndRaise(fd, failure::FailureForErrno(errno));
  // A directory opens read-only without complaint; it is no file to read (access denied).
  if (S_ISDIR(status.st_mode)) CloseAndRaise(fd, failure::FailureForErrno(EISDIR));
  if (IsOwnTerminal(fd, status)) {
    CloseAndRaise(fd, failure::FailureForSystemError(kOwnTerminalSystemError));
  }
  if (wait_readable && S_ISREG(status.st_mode)) {
    // Reads of a regular file do not wait for anyone: they go straight on, as ever.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  } else if (wait_readable) {
    wait_readable_ = std::move(wait_readable);
  }
  fd_ = fd;
  regular_ = S_ISREG(status.st_mode);
  opened_ = FileStateOf(status);
  size_ = regular_ && status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

GazetteerFile::~GazetteerFile() { Close(); }

std::size_t GazetteerFile::Read(char* buffer, std::size_t size) {
  const failure::Position position =
      first_read_done_ ? failure::site::kReadNextBlock : failure::site::kReadFirstBlock;
  first_read_done_ = true;
  if (!wait_readable_) return ReadDescriptor(fd_, buffer, size, position);
  for (;;) {
    wait_readable_(fd_);
    const ssize_t got = ::read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    // Readable turned out to mean nothing yet (another reader took it): wait again.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      failure::RaiseFailure(failure::FailureForErrno(errno), position);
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

std::unique_ptr<PartView> GazetteerFile::NewPartView() {
  if (!regular_ || size_ == 0 || size_ > std::numeric_limits<std::size_t>::max()) return nullptr;
  if (parts_.data() == nullptr) {
    // Several threads look at it at once: a faulted page is replaced and noted, never
    // filled in under another thread.
    MappingFaultGuard::Start();
    if (parts_.Map(fd_, 0, static_cast<std::size_t>(size_), MappingFaultGuard::Answer::kReplace) !=
        0) {
      return nullptr;
    }
  }
  return std::make_unique<MappedPart>(fd_, parts_, opened_);
}

WindowSource* GazetteerFile::Windows() {
  if (mapping_ == Mapping::kUntried) {
    mapping_ = Mapping::kRefused;
    // A file that tells no size (those of /proc) can only be read to its end.
    if (regular_ && size_ > 0) {
      MappingFaultGuard::Start();
      mapped_size_ = size_;
      const auto first = static_cast<std::size_t>(
          std::min<std::uint64_t>(size_, kGazetteerWindowSize + kGazetteerWindowOverhang));
      if (window_.Map(fd_, 0, first) == 0) mapping_ = Mapping::kMapped;
    }
  }
  return mapping_ == Mapping::kMapped ? this : nullptr;
}

WindowSource::Window GazetteerFile::WindowAt(std::uint64_t from, std::size_t at_least) {
  constexpr std::uint64_t kReach = kGazetteerWindowSize + kGazetteerWindowOverhang;
  const std::uint64_t start = from / kGazetteerWindowAlignment * kGazetteerWindowAlignment;
  std::uint64_t end = std::max<std::uint64_t>(start + kReach, from + at_least);
  // Near the end, a look at whether the file has grown since.
  if (end > mapped_size_) {
    if (const auto now = FileSizeNow(fd_); now && *now > mapped_size_) mapped_size_ = *now;
    end = std::min(end, mapped_size_);
  }
  // At the end of the data the window may already hold all there is.
  if (from < window_.offset() || end > window_.end()) {
    if (const int error = window_.Map(fd_, start, static_cast<std::size_t>(end - start))) {
      failure::RaiseFailure(failure::FailureForErrno(error), failure::site::kReadNextBlock);
    }
  }
  return {window_.data(), window_.offset(), window_.size()};
}

std::uint64_t GazetteerFile::ValidEnd(std::uint64_t through) {
  int error = 0;
  const std::uint64_t valid = WindowValidEnd(fd_, window_, through, MappingFaultGuard::FirstFault(),
                                             MappingFaultGuard::FaultError(), error);
  if (error != 0)
    failure::RaiseFailure(failure::FailureForErrno(error), failure::site::kReadNextBlock);
  return valid;
}

void GazetteerFile::Close() {
  window_.Unmap();
  parts_.Unmap();
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace mirelka::scan
