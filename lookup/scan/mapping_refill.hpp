// Putting a file's own bytes in place of pages of its mapping that faulted although the
// file may still hold them (a full tmpfs cannot give a page for a hole of a sparse file,
// though read(2) of the hole answers zeros): the range becomes private memory filled by
// pread(2), the file system's own answer. Called from the SIGBUS handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelka::scan {

struct Refill {
  bool replaced = false;   // the range is private memory now (false: no memory for it)
  std::size_t filled = 0;  // bytes from the start of the range that are the file's own
  int error = 0;           // the errno of a failing read, or 0 (the file ends sooner)
};

// Replaces the pages of [at, at + size) (`at` on a page start) with read-only private
// memory holding the file's bytes from `file_offset` on, as far as pread gives them; the
// rest are zeros. When no memory can be had for it the range is left as it was. Only
// async-signal-safe calls (mmap, pread and mprotect are plain system calls), and errno is kept.
Refill RefillFromFile(void* at, std::size_t size, int fd, std::uint64_t file_offset);

}  // namespace mirelka::scan
