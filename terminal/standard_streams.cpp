// The standard streams as the terminal front end finds them: repaired when closed, and
// whether input and output lead to the same terminal.
#include "terminal/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirelka::terminal {

bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

bool StreamClosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!StreamClosed(fd)) continue;
    // The lowest free descriptor is taken, and every lower one is open: this is fd.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

}  // namespace mirelka::terminal
