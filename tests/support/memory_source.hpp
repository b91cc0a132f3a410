// A gazetteer held in memory, for everything above the file access: tests, the fuzz
// target and the benchmarks. Blocks are copied out as read(2) copies them, and, when asked
// for, by place as pread(2) does (from any thread); a read can be made to fail from a given
// offset on, and the bytes can shrink while they are read. The bytes are not owned and must
// outlive the source.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/program_exit.hpp"
#include "lookup/byte_source.hpp"
#include "lookup/failure_codes.hpp"
#include "lookup/failure_sites.hpp"

namespace mirelka::testing {

class MemorySource : public lookup::ByteSource, public lookup::PositionalSource {
 public:
  explicit MemorySource(std::string_view bytes, bool positional = false)
      : bytes_(bytes), positional_(positional), visible_(bytes.size()) {}

  // Reads that reach `offset` get the bytes before it, then fail with `error`.
  void FailFrom(std::size_t offset, int error = EIO) {
    fail_from_ = offset;
    error_ = error;
  }
  // From now on the source holds only its first `size` bytes.
  void ShrinkTo(std::size_t size) { visible_ = std::min(size, bytes_.size()); }
  // The size the source tells, as files of /proc tell 0 whatever they hold.
  void TellSize(std::uint64_t size) { told_size_ = size; }

  std::size_t Read(char* buffer, std::size_t size) override {
    ++reads;
    const std::size_t limit = Limit();
    if (handed_out >= limit && fail_from_ && *fail_from_ < visible_) {
      RaiseFailure(lookup::FailureForErrno(error_),
                   reads == 1 ? site::kReadFirstBlock : site::kReadNextBlock);
    }
    const std::size_t n = handed_out < limit ? std::min(size, limit - handed_out) : 0;
    std::memcpy(buffer, bytes_.data() + handed_out, n);
    handed_out += n;
    return n;
  }

  lookup::PositionalSource* Positional() override { return positional_ ? this : nullptr; }
  std::uint64_t Size() const override { return told_size_.value_or(bytes_.size()); }
  std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) override {
    ++positional_reads;
    error = 0;
    const std::size_t limit = Limit();
    if (offset >= limit) {
      if (fail_from_ && *fail_from_ < visible_) error = error_;
      return 0;
    }
    const std::size_t n = std::min<std::size_t>(size, limit - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }

  int reads = 0;                          // calls of Read so far
  std::size_t handed_out = 0;             // bytes handed out by Read so far
  std::atomic<int> positional_reads = 0;  // calls of ReadAt so far

 private:
  std::size_t Limit() const { return std::min(visible_.load(), fail_from_.value_or(visible_)); }

  std::string_view bytes_;
  bool positional_;
  std::atomic<std::size_t> visible_;
  std::optional<std::size_t> fail_from_;
  std::optional<std::uint64_t> told_size_;
  int error_ = EIO;
};

}  // namespace mirelka::testing
