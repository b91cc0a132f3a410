// Whether the bytes of a mapped window are still the file's own: a file cut short loses
// the pages past its new end under every mapping, and a page the system cannot read
// vanishes too (the mapping fault guard reads them again, or puts zeros in their place).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include "lookup/scan/file_window.hpp"

namespace mirelka::scan {

// The file's size now, or nothing when it cannot be told.
std::optional<std::uint64_t> FileSizeNow(int fd);

// What tells that a file has been changed: its size and the times of its last change of
// content and of any change (set before a write changes a byte, and after a cut).
struct FileState {
  std::uint64_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;
  // Whether nothing has been written to the file or cut from it between the two.
  bool Unchanged(const FileState& before) const {
    return size == before.size && modified_s == before.modified_s &&
           modified_ns == before.modified_ns && changed_s == before.changed_s &&
           changed_ns == before.changed_ns;
  }
};
// The file's state now, or nothing when it cannot be told.
std::optional<FileState> FileStateNow(int fd);
// The state that fstat(2) told in `status`.
FileState FileStateOf(const struct stat& status);

// How far the bytes of `window` (mapped from `fd`), as far as the file offset `through`,
// are still the file's own, where `fault` is the lowest offset at which a faulted range
// could not be read again (kNoFault for none) and `fault_error` the errno of that read (0
// where the file had ended); the window's own faults count too: `through`, or less when the
// file has shrunk. Where the read again failed although the file still reaches the place
// (a disk error), `error` is set to its errno, else 0. Never raises.
std::uint64_t WindowValidEnd(int fd, const FileWindow& window, std::uint64_t through,
                             std::uint64_t fault, int fault_error, int& error);

}  // namespace mirelka::scan
