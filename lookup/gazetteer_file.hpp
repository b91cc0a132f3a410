// The gazetteer file "GEO.###" in the current directory: opened read-only by that bare
// name, never created; open and read errors become their failure numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/program_exit.hpp"
#include "lookup/byte_source.hpp"
#include "lookup/failure_sites.hpp"

namespace mirelka::lookup {

inline constexpr const char* kGazetteerName = "GEO.###";

class GazetteerFile final : public ByteSource, public PositionalSource {
 public:
  // OpenGazetteer: opens the file or raises 53, 75, 76, 67, ... by the system error.
  GazetteerFile();
  ~GazetteerFile() override;  // CloseGazetteer
  GazetteerFile(const GazetteerFile&) = delete;
  GazetteerFile& operator=(const GazetteerFile&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override;
  // A regular file can be read by place as well (by pread(2), which never moves the file
  // position that Read goes on from).
  PositionalSource* Positional() override { return regular_ ? this : nullptr; }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) override;
  void Close();

 private:
  int fd_ = -1;
  bool regular_ = false;
  std::uint64_t size_ = 0;
  bool first_read_done_ = false;
};

// One read(2) from `fd`, retried when a signal interrupts it; any other error raises the
// failure number for its errno at `position`. Returns the bytes read (0 at the end).
std::size_t ReadDescriptor(int fd, char* buffer, std::size_t size, FailurePosition position);

}  // namespace mirelka::lookup
