// A gazetteer held in memory, for everything above the file access: tests, the fuzz
// target and the benchmarks. Blocks are copied out as read(2) copies them; the bytes are
// not owned and must outlive the source.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lookup/gazetteer_reader.hpp"

namespace mirelka::testing {

class MemorySource : public lookup::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    ++reads;
    const std::size_t n = std::min(size, bytes_.size() - handed_out);
    std::memcpy(buffer, bytes_.data() + handed_out, n);
    handed_out += n;
    return n;
  }

  int reads = 0;               // calls of Read so far
  std::size_t handed_out = 0;  // bytes handed out so far

 private:
  std::string_view bytes_;
};

}  // namespace mirelka::testing
