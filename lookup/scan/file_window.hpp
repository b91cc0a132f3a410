// A window of a regular file mapped read-only, so that its bytes are looked at where the
// page cache holds them instead of being copied out. The window is watched by the mapping
// fault guard while it is mapped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lookup/scan/mapping_fault_guard.hpp"

namespace mirelka::scan {

class FileWindow {
 public:
  FileWindow() = default;
  ~FileWindow() { Unmap(); }
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;

  // The system's page size: where windows may start.
  static std::size_t PageSize();
  // Maps [offset, offset + size) of `fd` in place of the window before (offset a multiple
  // of the page size, size > 0), its faults answered by `answer`; returns 0, or the errno of
  // the failed mapping (the window before then stays).
  int Map(int fd, std::uint64_t offset, std::size_t size,
          MappingFaultGuard::Answer answer = MappingFaultGuard::Answer::kReadAgain);
  void Unmap();

  const char* data() const { return data_; }
  std::uint64_t offset() const { return offset_; }
  std::size_t size() const { return size_; }
  std::uint64_t end() const { return offset_ + size_; }  // the file offset after the window
  // The lowest file offset since it was mapped at which a faulted stretch of this window
  // could not be read again (its bytes from there on are zeros), or kNoFault.
  std::uint64_t FaultSinceMap() const;
  // The errno of the read again that failed there, or 0 where the file had ended.
  int FaultErrorSinceMap() const;
  // Whether a stretch of the file offsets [from, to) was replaced since it was mapped (a
  // window whose faults are answered by kReplace).
  bool ReplacedSinceMap(std::uint64_t from, std::uint64_t to) const {
    return MappingFaultGuard::Replaced(entry_, from, to);
  }

 private:
  const char* data_ = nullptr;
  std::uint64_t offset_ = 0;
  std::size_t size_ = 0;
  int entry_ = -1;  // the fault guard's entry watching it (MappingFaultGuard::kNoEntry)
};

}  // namespace mirelka::scan
