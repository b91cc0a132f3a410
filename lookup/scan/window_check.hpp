// Whether the bytes of a mapped window are still the file's own: a file cut short loses
// the pages past its new end under every mapping, and a page the system cannot read
// vanishes too (the mapping fault guard reads them again, or puts zeros in their place).
#pragma once

#include <cstdint>
#include <optional>

#include "lookup/scan/file_window.hpp"

namespace mirelka::scan {

// The file's size now, or nothing when it cannot be told.
std::optional<std::uint64_t> FileSizeNow(int fd);

// How far the bytes of `window` (mapped from `fd`), as far as the file offset `through`,
// are still the file's own, where `fault` is the lowest offset at which a faulted range
// could not be read again (kNoFault for none) and `fault_error` the errno of that read (0
// where the file had ended); the window's own faults count too: `through`, or less when the
// file has shrunk. Where the read again failed although the file still reaches the place
// (a disk error), `error` is set to its errno, else 0. Never raises.
std::uint64_t WindowValidEnd(int fd, const FileWindow& window, std::uint64_t through,
                             std::uint64_t fault, int fault_error, int& error);

}  // namespace mirelka::scan
