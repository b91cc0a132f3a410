// A gazetteer held in memory, for tests of everything above the file access.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "lookup/gazetteer_reader.hpp"

namespace mirelka::testing {

class MemorySource : public lookup::ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace mirelka::testing
