// Reading a file through a mapping while someone shrinks the file: a page past the file's
// new end raises SIGBUS when touched (so does a page the system cannot read). The guard
// catches those faults inside the ranges it watches, puts zeros in place of that page and
// the rest of its range, and notes the file offset, so the reader goes on and learns at its
// next check what has happened. Any other SIGBUS goes on to the handler that was there
// before, or ends the process as it would have without the guard. A few ranges are watched
// at once (one window of the one-thread reader, one per part of the parallel one), each by
// an entry of a small fixed table that the handler reads without a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

namespace mirelka::scan {

inline constexpr std::uint64_t kNoFault = std::numeric_limits<std::uint64_t>::max();

class MappingFaultGuard {
 public:
  // Ranges watched at once at most: the scan's buffers and the one-thread reader's window.
  static constexpr int kEntries = 64;
  static constexpr int kNoEntry = -1;

  // Forgets the faults noted so far: a new file is watched from now on.
  static void Start();
  // Watches [begin, begin + size), the bytes of the file from `file_offset` on: by `entry`
  // in place of the range it watched before, or by a free entry when `entry` is kNoEntry.
  // Returns the entry, or kNoEntry when every entry is taken. Puts the guard's handler in
  // place if another one has taken SIGBUS since. An entry is changed by one thread at a
  // time, and only while nothing reads its range.
  static int Watch(int entry, const void* begin, std::size_t size, std::uint64_t file_offset);
  // The entry watches nothing any more and is free (its range is about to be unmapped).
  static void Unwatch(int entry);
  // The lowest file offset of a page that vanished under any watched range since Start, or
  // kNoFault.
  static std::uint64_t FirstFault();
  // The lowest file offset of a page that vanished under the range of `entry` since it was
  // watched, or kNoFault.
  static std::uint64_t FaultIn(int entry);
};

}  // namespace mirelka::scan
