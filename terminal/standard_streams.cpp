// The standard streams as the terminal front end finds them: repaired when closed, and
// whether input and output lead to the same terminal.
#include "terminal/standard_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace mirelka::terminal {

bool SameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

ClosedStreams ClosedStandardStreams() {
  ClosedStreams closed{};
  std::array<pollfd, 3> streams{};
  for (int fd = 0; fd <= 2; ++fd) streams[static_cast<std::size_t>(fd)].fd = fd;
  // Asked for no events and not waited for: poll only tells which descriptors are none.
  if (poll(streams.data(), static_cast<nfds_t>(streams.size()), 0) >= 0) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      closed[i] = (streams[i].revents & POLLNVAL) != 0;
    }
    return closed;
  }
  for (int fd = 0; fd <= 2; ++fd) {
    closed[static_cast<std::size_t>(fd)] = fcntl(fd, F_GETFD) == -1 && errno == EBADF;
  }
  return closed;
}

void OpenMissingStandardStreams(const ClosedStreams& closed) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (!closed[static_cast<std::size_t>(fd)]) continue;
    // The lowest free descriptor is taken, and every lower one is open: this is fd.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

void OpenMissingStandardStreams() { OpenMissingStandardStreams(ClosedStandardStreams()); }

}  // namespace mirelka::terminal
