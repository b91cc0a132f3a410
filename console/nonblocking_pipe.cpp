// The wake-up pipe: pipe2 in one call where the system has it, else pipe and fcntl. The
// program starts no other process, so the moment between pipe and fcntl leaks nothing.
#include "console/nonblocking_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform_features.hpp"

namespace mirelka::console {

#if !MIRELKA_HAVE_PIPE2
namespace {

bool SetFlags(int fd) {
  const int status = fcntl(fd, F_GETFL);
  const int descriptor = fcntl(fd, F_GETFD);
  return status >= 0 && descriptor >= 0 && fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) == 0;
}

}  // namespace
#endif

bool OpenNonBlockingPipe(int (&fds)[2]) {
#if MIRELKA_HAVE_PIPE2
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) return true;
#else
  if (pipe(fds) == 0) {
    if (SetFlags(fds[0]) && SetFlags(fds[1])) return true;
    close(fds[0]);
    close(fds[1]);
  }
#endif
  fds[0] = -1;
  fds[1] = -1;
  return false;
}

}  // namespace mirelka::console
