// Reading a file through a mapping: a page the file system cannot give raises SIGBUS when
// touched. That is a page past the file's new end when someone shrinks the file, a page
// the system cannot read (a disk error), or a page the file system has no room for though
// the file still holds it (a hole of a sparse file on a full tmpfs). The guard catches
// those faults inside the ranges it watches and reads the range from that page on again
// (at most kMostRefilled bytes of it: a later fault past them reads on) with pread, into
// private memory in place of the mapping: where the file still holds the bytes the reader
// sees them as if nothing had happened. Where pread gives less (the file ends sooner, or
// the read fails too), the rest is zeros and the guard notes the file offset and the read's
// errno, so the reader goes on and learns at its next check what has happened. That is the
// answer for a range that one thread reads (the one-thread reader's window): nobody else
// looks at the pages while the handler fills them. A range that several threads look at at
// once (the mapping the parallel scan's parts are looked at in) gets another answer: the
// handler never fills pages there, as another thread could see them half filled. It notes
// the stretch around the faulting page as replaced, in a table that readers ask without a
// lock, and only then puts zeros in its place; a reader that has looked at bytes there asks
// Replaced afterwards and reads them with pread instead. Any other
// SIGBUS goes on to the handler that was there before, or ends the process as it would
// have without the guard. A few ranges are watched at once (the one-thread reader's window,
// the mapping the parallel scan's parts are looked at in), each by an entry of a small
// fixed table that the handler reads without a lock.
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
  // Bytes read again at one fault at most: a fault in the mapping of a whole file must not
  // copy the rest of the file into the program's memory.
  static constexpr std::size_t kMostRefilled = 4 * 1024 * 1024;
  // How a fault in a watched range is answered.
  enum class Answer {
    kReadAgain,  // the range is read again in place (one thread reads it)
    kReplace,    // the stretch is noted and replaced by zeros (several threads read it)
  };
  // Bytes replaced at one fault (kReplace): the aligned stretch around the faulting page, so
  // that a file cut short under a large range faults once per stretch, not once per page.
  static constexpr std::size_t kReplacedStretch = 64 * 1024;
  // Stretches noted since Start at most; past them every range counts as replaced.
  static constexpr int kReplacements = 4096;

  // Forgets the faults noted so far: a new file is watched from now on.
  static void Start();
  // Watches [begin, begin + size), the bytes of the open file `fd` from `file_offset` on: by
  // `entry` in place of the range it watched before, or by a free entry when `entry` is kNoEntry.
  // Returns the entry, or kNoEntry when every entry is taken. Puts the guard's handler in
  // place if another one has taken SIGBUS since. An entry is changed by one thread at a
  // time, and only while nothing reads its range.
  static int Watch(int entry, const void* begin, std::size_t size, std::uint64_t file_offset,
                   int fd, Answer answer = Answer::kReadAgain);
  // The entry watches nothing any more and is free (its range is about to be unmapped).
  static void Unwatch(int entry);
  // The lowest file offset since Start at which a faulted range of any entry could not be
  // read again (the file ended there, or its read failed), or kNoFault.
  static std::uint64_t FirstFault();
  // The errno of the read that failed at FirstFault, or 0 where the file ended there.
  static int FaultError();
  // The same for the range of `entry` since it was watched.
  static std::uint64_t FaultIn(int entry);
  static int FaultErrorIn(int entry);
  // Whether a stretch of the file offsets [from, to) in the range of `entry` (watched with
  // kReplace) has been replaced since it was watched: the bytes looked at there may be
  // zeros that the file does not hold. To be asked after the bytes were looked at.
  static bool Replaced(int entry, std::uint64_t from, std::uint64_t to);
};

}  // namespace mirelka::scan
