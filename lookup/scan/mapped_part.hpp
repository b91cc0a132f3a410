// The parts of a regular file looked at in place by one worker of the parallel scan. All
// workers look into one read-only mapping of the whole file, watched by the mapping fault
// guard, and each part starts at a multiple of 2 MiB in it as the one-thread reader's
// windows do. Mapping and unmapping a window per part would take the process's lock on its
// mappings for writing each time and stall every other worker's page faults behind it; a
// part done with is instead given back to the page cache (its page table entries dropped,
// which needs that lock only for reading), so the memory the program holds stays a few
// parts' worth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/file_window.hpp"

namespace mirelka::scan {

class MappedPart final : public PartView {
 public:
  // Parts of `whole`, the mapping of all of `fd` as it was when opened; both must outlive
  // the view.
  MappedPart(int fd, const FileWindow& whole) : fd_(fd), whole_(whole) {}
  ~MappedPart() override { Release(); }
  MappedPart(const MappedPart&) = delete;
  MappedPart& operator=(const MappedPart&) = delete;

  // Gives back the stretch looked at before, then hands out the bytes in place.
  const char* Look(std::uint64_t offset, std::size_t size, int& error) override;
  std::uint64_t ValidEnd(std::uint64_t through, int& error) override;

 private:
  // The pages of the stretch looked at last leave the program's memory (not the page
  // cache): a later look at them maps them again.
  void Release();

  int fd_;
  const FileWindow& whole_;
  std::uint64_t looked_from_ = 0;  // the stretch looked at last
  std::uint64_t looked_to_ = 0;
};

}  // namespace mirelka::scan
