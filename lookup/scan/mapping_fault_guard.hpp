// Reading a file through a mapping while someone shrinks the file: a page past the file's
// new end raises SIGBUS when touched (so does a page the system cannot read). The guard
// catches those faults inside the one range it watches, puts zeros in place of that page
// and the rest of the range, and notes the file offset, so the reader goes on and learns
// at its next check what has happened. Any other SIGBUS goes on to the handler that was
// there before, or ends the process as it would have without the guard. One file is
// watched at a time.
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
  // Watches [begin, begin + size), the bytes of the file from `file_offset` on, in place of
  // the range watched before; puts the guard's handler in place if another one has taken
  // SIGBUS since. Only one thread may read the watched range.
  static void Watch(const void* begin, std::size_t size, std::uint64_t file_offset);
  // Nothing is watched any more (the range is about to be unmapped).
  static void Unwatch();
  // The lowest file offset of a page that vanished under the mapping since Start, or
  // kNoFault.
  static std::uint64_t FirstFault();
};

}  // namespace mirelka::scan
