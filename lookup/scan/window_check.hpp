// Whether the bytes of a mapped window are still the file's own: a file cut short loses
// the pages past its new end under every mapping, and a page the system cannot read
// vanishes too (the mapping fault guard puts zeros in their place).
#pragma once

#include <cstdint>
#include <optional>

#include "lookup/scan/file_window.hpp"

namespace mirelka::scan {

// The file's size now, or nothing when it cannot be told.
std::optional<std::uint64_t> FileSizeNow(int fd);

// How far the bytes of `window` (mapped from `fd`), as far as the file offset `through`,
// are still the file's own, where `fault` is the lowest offset of a page that vanished
// under it (kNoFault for none): `through`, or less when the file has shrunk. A page that
// vanished although the file still reaches it is one the system could not read: `error` is
// then set to the errno of reading it by pread, else 0. Never raises.
std::uint64_t WindowValidEnd(int fd, const FileWindow& window, std::uint64_t through,
                             std::uint64_t fault, int& error);

}  // namespace mirelka::scan
