// Reading a faulted range of a mapping again from the file.
#include "lookup/scan/mapping_refill.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace mirelka::scan {

Refill RefillFromFile(void* at, std::size_t size, int fd, std::uint64_t file_offset) {
  const int saved_errno = errno;  // the interrupted code may be about to read it
  Refill refill;
  // Fresh anonymous pages are zeros: whatever pread does not give stays zeros.
  void* fresh =
      mmap(at, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (fresh == MAP_FAILED) {
    errno = saved_errno;
    return refill;
  }
  refill.replaced = true;
  auto* const bytes = static_cast<char*>(fresh);
  while (refill.filled < size) {
    const ssize_t got = pread(fd, bytes + refill.filled, size - refill.filled,
                              static_cast<off_t>(file_offset + refill.filled));
    if (got > 0) {
      refill.filled += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;  // the file ends here now
    } else if (errno != EINTR) {
      refill.error = errno;
      break;
    }
  }
  // As read-only as the mapping it stands in for.
  mprotect(fresh, size, PROT_READ);
  errno = saved_errno;
  return refill;
}

}  // namespace mirelka::scan
