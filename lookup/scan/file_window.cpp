// Mapping windows of the gazetteer file.
#include "lookup/scan/file_window.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "lookup/scan/mapping_fault_guard.hpp"

namespace mirelka::scan {

std::size_t FileWindow::PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

namespace {

// Windows agree with their file offsets modulo this, so that a fault can map a whole large
// folio of the page cache at once, and no two 2 MiB stretches of the file share a page
// table (whose lock the faults of several threads would otherwise wait for).
constexpr std::uint64_t kAddressAlignment = 2 * 1024 * 1024;

// Maps [offset, offset + size) of `fd` read-only at an address that agrees with `offset`
// modulo kAddressAlignment: the file mapped into the right place of a reserved stretch of
// address space, the rest of which is given back.
void* MapAligned(int fd, std::uint64_t offset, std::size_t size) {
  if (size < kAddressAlignment) {
    return mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  }
  const std::size_t reserved = size + kAddressAlignment;
  void* space = mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (space == MAP_FAILED) return MAP_FAILED;
  const auto base = reinterpret_cast<std::uintptr_t>(space);
  const std::uintptr_t wanted = offset % kAddressAlignment;
  const std::uintptr_t at =
      base + ((wanted + kAddressAlignment - base % kAddressAlignment) % kAddressAlignment);
  void* mapped = mmap(reinterpret_cast<void*>(at), size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd,
                      static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) {
    const int error = errno;
    munmap(space, reserved);
    errno = error;
    return MAP_FAILED;
  }
  if (at > base) munmap(space, at - base);
  if (base + reserved > at + size) {
    munmap(reinterpret_cast<void*>(at + size), base + reserved - (at + size));
  }
  return mapped;
}

}  // namespace

int FileWindow::Map(int fd, std::uint64_t offset, std::size_t size,
                    MappingFaultGuard::Answer answer) {
  void* mapped = MapAligned(fd, offset, size);
  if (mapped == MAP_FAILED) return errno;
  // No MADV_SEQUENTIAL: it would read ahead further but also keep the pages from counting
  // as used, and a gazetteer searched again should stay in the page cache.
  const int entry = MappingFaultGuard::Watch(entry_, mapped, size, offset, fd, answer);
  if (entry == MappingFaultGuard::kNoEntry) {
    munmap(mapped, size);
    return ENOMEM;  // more windows than the guard can watch: not to be read unguarded
  }
  entry_ = entry;
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
  data_ = static_cast<const char*>(mapped);
  offset_ = offset;
  size_ = size;
  return 0;
}

void FileWindow::Unmap() {
  if (data_ == nullptr) return;
  MappingFaultGuard::Unwatch(entry_);
  entry_ = MappingFaultGuard::kNoEntry;
  munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

std::uint64_t FileWindow::FaultSinceMap() const { return MappingFaultGuard::FaultIn(entry_); }

int FileWindow::FaultErrorSinceMap() const { return MappingFaultGuard::FaultErrorIn(entry_); }

}  // namespace mirelka::scan
