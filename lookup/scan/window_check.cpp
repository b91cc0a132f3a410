// Checking a mapped window against the file it shows.
#include "lookup/scan/window_check.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "lookup/scan/mapping_fault_guard.hpp"

namespace mirelka::scan {

std::optional<std::uint64_t> FileSizeNow(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileState> FileStateNow(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) return std::nullopt;
  return FileStateOf(status);
}

FileState FileStateOf(const struct stat& status) {
  FileState state;
  state.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__APPLE__)
  state.modified_s = status.st_mtimespec.tv_sec;
  state.modified_ns = status.st_mtimespec.tv_nsec;
  state.changed_s = status.st_ctimespec.tv_sec;
  state.changed_ns = status.st_ctimespec.tv_nsec;
#else
  state.modified_s = status.st_mtim.tv_sec;
  state.modified_ns = status.st_mtim.tv_nsec;
  state.changed_s = status.st_ctim.tv_sec;
  state.changed_ns = status.st_ctim.tv_nsec;
#endif
  return state;
}

std::uint64_t WindowValidEnd(int fd, const FileWindow& window, std::uint64_t through,
                             std::uint64_t fault, int fault_error, int& error) {
  error = 0;
  if (through == 0) return 0;
  const std::uint64_t page = FileWindow::PageSize();
  // A file cut short loses its pages past the new end from every mapping before the page
  // that holds the new end is cleared to zeros behind it. So when the page after the one
  // holding `through - 1` is still there, so was all up to `through` while it was read:
  // touching that page (which faults if it has gone) tells. Past the window, the size does.
  const std::uint64_t next_page = ((through - 1) / page + 1) * page;
  const bool probed = next_page >= window.offset() && next_page < window.end();
  if (probed) {
    [[maybe_unused]] const char touched =
        *static_cast<const volatile char*>(window.data() + (next_page - window.offset()));
  }
  if (window.FaultSinceMap() < fault) {
    fault = window.FaultSinceMap();
    fault_error = window.FaultErrorSinceMap();
  }
  if (fault == kNoFault && probed) return through;
  const std::optional<std::uint64_t> now = FileSizeNow(fd);
  // A faulted range is read again with pread in the fault handler; only where that read
  // failed too while the file still reaches the place is it a read failure (a disk error),
  // as a failing read would be. Where it gave less because the file had ended, the data
  // end there.
  if (fault != kNoFault && fault_error != 0 && (!now || *now > fault)) {
    error = fault_error;
    return std::min(through, fault);
  }
  std::uint64_t valid = std::min(through, fault);
  if (now) valid = std::min(valid, *now);
  return valid;
}

}  // namespace mirelka::scan
