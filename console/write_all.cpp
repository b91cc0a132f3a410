// The write loops every output of the programs goes through.
#include "console/write_all.hpp"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace mirelka::console {

namespace {

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int WriteAll(int fd, std::string_view bytes) { return WriteAllUnless(fd, bytes, nullptr); }

int WriteAllUnless(int fd, std::string_view& bytes, bool (*give_up)()) {
  for (bool first = true; !bytes.empty(); first = false) {
    if (!first && give_up != nullptr && give_up()) return EINTR;
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone made the shared descriptor non-blocking: wait until it takes more.
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

int WriteAllWithin(int fd, std::string_view bytes, int timeout_ms) {
  const int saved_errno = errno;
  const long long deadline = NowMs() + timeout_ms;
  const int flags = ::fcntl(fd, F_GETFL);
  const bool made_non_blocking = flags != -1 && (flags & O_NONBLOCK) == 0;
  if (made_non_blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int result = 0;
  bool said_ready = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      said_ready = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const long long left = deadline - NowMs();
      if (left <= 0) {
        result = ETIMEDOUT;
        break;
      }
      // A terminal that another thread is writing to refuses a non-blocking write although
      // it has room: a pause then, not a loop that spins until the deadline.
      if (said_ready) {
        const timespec pause{0, 1000000};
        ::nanosleep(&pause, nullptr);
      }
      pollfd ready{fd, POLLOUT, 0};
      said_ready = ::poll(&ready, 1, static_cast<int>(left)) > 0;
      continue;
    }
    result = n < 0 ? errno : EIO;
    break;
  }
  if (made_non_blocking) ::fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return result;
}

}  // namespace mirelka::console
