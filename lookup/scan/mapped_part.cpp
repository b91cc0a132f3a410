// Looking at a worker's parts of the gazetteer file in the mapping of the whole file.
#include "lookup/scan/mapped_part.hpp"

#include <sys/mman.h>

#include <algorithm>

#include "lookup/scan/mapping_fault_guard.hpp"
#include "lookup/scan/window_check.hpp"

namespace mirelka::scan {

const char* MappedPart::Look(std::uint64_t offset, std::size_t size, int& error) {
  error = 0;
  Release();
  looked_from_ = offset;
  looked_to_ = std::min(offset + size, whole_.end());
  return whole_.data() + offset;
}

void MappedPart::Release() {
  const std::uint64_t page = FileWindow::PageSize();
  // Whole pages only; the few bytes at the edges are shared with the neighbouring parts,
  // whose pages would only be mapped again.
  const std::uint64_t from = (looked_from_ + page - 1) / page * page;
  const std::uint64_t to = looked_to_ / page * page;
  if (from < to) {
    ::madvise(const_cast<char*>(whole_.data()) + from, static_cast<std::size_t>(to - from),
              MADV_DONTNEED);
  }
  looked_from_ = looked_to_ = 0;
}

std::uint64_t MappedPart::ValidEnd(std::uint64_t through, int& error) {
  return WindowValidEnd(fd_, whole_, through, kNoFault, error);
}

}  // namespace mirelka::scan
