// Looking at a worker's parts of the gazetteer file in the mapping of the whole file.
#include "lookup/scan/mapped_part.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <optional>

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

bool MappedPart::Intact(std::uint64_t from, std::uint64_t through) {
  if (through <= from) return true;
  // A file cut short loses its pages past the new end from every mapping before the page
  // that holds the new end is cleared to zeros behind it, so touching the page after the
  // one holding `through - 1` faults (and is noted like any other fault) if the cut came
  // before `through`: this holds where the file's times are too coarse to tell a cut put
  // back at once.
  const std::uint64_t page = FileWindow::PageSize();
  const std::uint64_t next_page = ((through - 1) / page + 1) * page;
  const bool probed = next_page < whole_.end();
  if (probed) {
    [[maybe_unused]] const char touched =
        *static_cast<const volatile char*>(whole_.data() + next_page);
  }
  if (whole_.ReplacedSinceMap(from, probed ? next_page + page : through)) return false;
  // A write changes the file's change time before it changes a byte, and a cut changes its
  // size before anyone can see the zeros behind it, and its change time before another
  // write can follow: unchanged now, every byte looked at was the file's as opened.
  const std::optional<FileState> now = FileStateNow(fd_);
  return now && now->Unchanged(opened_);
}

}  // namespace mirelka::scan
