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
  // that holds the new end is cleared to zeros behind it. So when the page after the one
  // holding `through - 1` is still there, so was all up to `through` while it was looked
  // at: touching that page (a fault there is noted like any other) tells. Past the
  // mapping, the file's size does.
  const std::uint64_t page = FileWindow::PageSize();
  const std::uint64_t next_page = ((through - 1) / page + 1) * page;
  const bool probed = next_page < whole_.end();
  if (probed) {
    [[maybe_unused]] const char touched =
        *static_cast<const volatile char*>(whole_.data() + next_page);
  }
  if (whole_.ReplacedSinceMap(from, probed ? next_page + page : through)) return false;
  if (probed) return true;
  const std::optional<std::uint64_t> now = FileSizeNow(fd_);
  return now && *now >= through;
}

}  // namespace mirelka::scan
