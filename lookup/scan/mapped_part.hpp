// The parts of a regular file looked at in place by the workers of the parallel scan. All
// workers look into one read-only mapping of the whole file, watched by the mapping fault
// guard, and each part starts at a multiple of 2 MiB in it (or of a smaller power of two)
// as the one-thread reader's windows do. Mapping and unmapping a window per part would take
// the process's lock on its mappings for writing each time and stall every other worker's
// page faults behind it; the parts done with are instead given back to the page cache in
// batches (their page table entries dropped, which needs that lock only for reading), so
// the memory the program holds stays a few parts' worth. A page of the mapping that faults
// is replaced by zeros and noted (the mapping fault guard's kReplace): nothing in the pages
// another worker looks at is ever filled in under it, and a part over such a stretch is
// read instead. So is a part that the file may have been written to or cut under since it
// was mapped (its change time tells): a page of zeros seen there past an end that was put
// back since, or bytes of two writes, are no state the file ever had.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/file_window.hpp"
#include "lookup/scan/window_check.hpp"

namespace mirelka::scan {

class MappedPart final : public PartView {
 public:
  // Parts of `whole`, the mapping of all of `fd` as it was when opened, in the state
  // `opened` (whose size the mapping has); both must outlive the view.
  MappedPart(int fd, const FileWindow& whole, const FileState& opened)
      : fd_(fd), whole_(whole), opened_(opened) {}
  MappedPart(const MappedPart&) = delete;
  MappedPart& operator=(const MappedPart&) = delete;

  const char* Look(std::uint64_t offset, std::size_t size, int& error) override;
  bool Intact(std::uint64_t from, std::uint64_t through) override;
  // The whole pages of [from, to) leave the program's memory (not the page cache): a
  // later look at them would map them again.
  void Forget(std::uint64_t from, std::uint64_t to) override;

 private:
  int fd_;
  const FileWindow& whole_;
  FileState opened_;
};

}  // namespace mirelka::scan
