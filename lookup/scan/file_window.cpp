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

int FileWindow::Map(int fd, std::uint64_t offset, std::size_t size) {
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(offset));
  if (mapped == MAP_FAILED) return errno;
  // No MADV_SEQUENTIAL: it would read ahead further but also keep the pages from counting
  // as used, and a gazetteer searched again should stay in the page cache.
  MappingFaultGuard::Watch(mapped, size, offset, fd);
  if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
  data_ = static_cast<const char*>(mapped);
  offset_ = offset;
  size_ = size;
  return 0;
}

void FileWindow::Unmap() {
  if (data_ == nullptr) return;
  MappingFaultGuard::Unwatch();
  munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace mirelka::scan
