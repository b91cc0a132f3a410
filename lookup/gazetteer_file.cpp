// Opening and reading GEO.### read-only; its errors as failure numbers.
#include "lookup/gazetteer_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

GazetteerFile::GazetteerFile() {
  // Read-only, never created, no controlling terminal taken over even if the name is a
  // device; the descriptor does not leak into other programs.
  int fd = -1;
  do {
    fd = ::open(kGazetteerName, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseFailure(FailureForErrno(errno), site::kOpenGazetteer);
  // A directory opens read-only without complaint; it is no file to read (access denied).
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    RaiseFailure(FailureForErrno(error), site::kOpenGazetteer);
  }
  if (S_ISDIR(status.st_mode)) {
    ::close(fd);
    RaiseFailure(FailureForErrno(EISDIR), site::kOpenGazetteer);
  }
  fd_ = fd;
}

GazetteerFile::~GazetteerFile() { Close(); }

std::size_t GazetteerFile::Read(char* buffer, std::size_t size) {
  const FailurePosition position = first_read_done_ ? site::kReadNextBlock : site::kReadFirstBlock;
  first_read_done_ = true;
  return ReadDescriptor(fd_, buffer, size, position);
}

void GazetteerFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace mirelka::lookup
