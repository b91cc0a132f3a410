// Looking at a worker's parts of the gazetteer file in the mapping of the whole file.
#include "lookup/scan/mapped_part.hpp"

#include <sys/mman.h>

#include <algorithm>

#include "lookup/scan/mapping_fault_guard.hpp"
#include "lookup/scan/window_check.hpp"

namespace mirelka::scan {

const char* MappedPart::Look(std::uint64_t offset, std::size_t size, int& error) {
  static_cast<void>(size);  // all of the file as opened is mapped
  error = 0;
  return whole_.data() + offset;
}

void MappedPart::Forget(std::uint64_t from, std::uint64_t to) {
  const std::uint64_t page = FileWindow::PageSize();
  from = (from + page - 1) / page * page;
  to = std::min(to, whole_.end()) / page * page;
  if (from < to) {
    ::madvise(const_cast<char*>(whole_.data()) + from, static_cast<std::size_t>(to - from),
              MADV_DONTNEED);
  }
}

std::uint64_t MappedPart::ValidEnd(std::uint64_t through, int& error) {
  return WindowValidEnd(fd_, whole_, through, kNoFault, 0, error);
}

}  // namespace mirelka::scan
