// Reading a file through a mapping: a page the file system cannot give raises SIGBUS when
// touched. That is a page past the file's new end when someone shrinks the file, a page
// the system cannot read (a disk error), or a page the file system has no room for though
// the file still holds it (a hole of a sparse file on a full tmpfs). The guard catches
// those faults inside the one range it watches and reads the range from that page on again
// with pread, into private memory in place of the mapping: where the file still holds the
// bytes the reader sees them as if nothing had happened. Where pread gives less (the file
// ends sooner, or the read fails too), the rest of the range is zeros and the guard notes
// the file offset and the read's errno, so the reader goes on and learns at its next check
// what has happened. Any other SIGBUS goes on to the handler that was there before, or
// ends the process as it would have without the guard. One file is watched at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace mirelka::scan {

inline constexpr std::uint64_t kNoFault = std::numeric_limits<std::uint64_t>::max();

class MappingFaultGuard {
 public:
  // Forgets the faults noted so far: a new file is watched from now on.
  static void Start();
  // Watches [begin, begin + size), the bytes of the open file `fd` from `file_offset` on,
  // in place of the range watched before; puts the guard's handler in place if another one
  // has taken SIGBUS since. Only one thread may read the watched range.
  static void Watch(const void* begin, std::size_t size, std::uint64_t file_offset, int fd);
  // Nothing is watched any more (the range is about to be unmapped).
  static void Unwatch();
  // The lowest file offset since Start at which a faulted range could not be read again
  // (the file ended there, or its read failed), or kNoFault.
  static std::uint64_t FirstFault();
  // The errno of the read that failed at FirstFault, or 0 where the file ended there.
  static int FaultError();
};

}  // namespace mirelka::scan
