// The gazetteer file "GEO.###" in the current directory: opened read-only by that bare
// name, never created; open and read errors become their failure numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "lookup/scan/byte_source.hpp"
#include "lookup/scan/file_window.hpp"
#include "lookup/scan/line_rules.hpp"
#include "lookup/scan/window_check.hpp"

namespace mirelka::scan {

using format::kGazetteerName;

// Where the program's own terminal is named as the gazetteer: it cannot be both the
// keyboard and the data. The nearest system error is the sharing violation (the device
// is in use in a way that excludes this one), which gives failure 70.
inline constexpr int kOwnTerminalSystemError = 32;

// Called before each read of a gazetteer that can keep the reader waiting (a pipe, a
// FIFO, a terminal, any device); returns once `fd` can be read without blocking.
using WaitReadable = std::function<void(int fd)>;

// Bytes of a regular file mapped at a time: enough that the costs per window (a mapping,
// its page table, a look at the size near the end) vanish beside the scan, few enough
// that the program stays small (the pages of the window count as its memory while mapped).
inline constexpr std::size_t kGazetteerWindowSize = 4 * 1024 * 1024;
// Windows start at multiples of 2 MiB, the size of a huge page with 4 KiB pages. The page
// cache holds a large file in folios of up to that size, and where a window's addresses
// and file offsets agree modulo 2 MiB (the kernel may give a mapping this large such an
// address by itself) a fault maps a whole folio at once: a third of the faults, and of the
// system time, of windows that start anywhere.
inline constexpr std::uint64_t kGazetteerWindowAlignment = 2 * 1024 * 1024;
// Each window reaches this far past a multiple of the alignment, further than the unread
// tail (at most one line) reaches back, so that the next window starts at that multiple:
// windows overlap by this much, not by 2 MiB.
inline constexpr std::size_t kGazetteerWindowOverhang = 64 * 1024;
static_assert(kGazetteerWindowOverhang > lines::kMaxLength + 2);

class GazetteerFile final : public ByteSource, public PositionalSource, public WindowSource {
 public:
  // Opens the file or raises 53, 75, 76, 67, ... by the system error; the program's own
  // terminal is failure 70. A regular file is read straight away; anything else is opened
  // without waiting (a FIFO without a writer too) and every read waits in `wait_readable`
  // first. Without a waiter, open and read wait in the kernel.
  explicit GazetteerFile(WaitReadable wait_readable = {});
  ~GazetteerFile() override;  // closes the file, unless Close did
  GazetteerFile(const GazetteerFile&) = delete;
  GazetteerFile& operator=(const GazetteerFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override;
  // A regular file can be read by place as well (by pread(2), which never moves the file
  // position that Read goes on from).
  PositionalSource* Positional() override { return regular_ ? this : nullptr; }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) override;
  std::optional<std::uint64_t> SizeNow() override { return FileSizeNow(fd_); }
  // Its parts can be looked at in place as well (lookup/scan/mapped_part.hpp), when it
  // tells its size and the system maps it; the views must not outlive the file.
  std::unique_ptr<PartView> NewPartView() override;
  // A regular file that tells its size is mapped window by window, as long as the system
  // maps it at all (not every file system does); a file shrinking under the windows is
  // noticed by ValidEnd. A file that grows is mapped on to its new end. A failure to map
  // a later window is the failure of its errno (not enough memory, mostly).
  WindowSource* Windows() override;
  Window WindowAt(std::uint64_t from, std::size_t at_least) override;
  std::uint64_t ValidEnd(std::uint64_t through) override;
  // Closes the file now (the scan is over); again, or in the destructor, it does nothing.
  void Close();

 private:
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t size_ = 0;
  bool first_read_done_ = false;
  enum class Mapping { kUntried, kMapped, kRefused } mapping_ = Mapping::kUntried;
  std::uint64_t mapped_size_ = 0;  // the size windows are mapped up to
  FileWindow window_;
  FileWindow parts_;            // all of the file as opened, for the parts of a parallel scan
  FileState opened_;            // the file's state when opened: any change since shows
  WaitReadable wait_readable_;  // set for files that can keep the reader waiting
};

// One read(2) from `fd`, retried when a signal interrupts it; any other error raises the
// failure number for its errno at `position`. Returns the bytes read (0 at the end).
std::size_t ReadDescriptor(int fd, char* buffer, std::size_t size, failure::Position position);

}  // namespace mirelka::scan
