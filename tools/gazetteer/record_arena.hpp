// Records of variable length packed one after the other into chunks of 1 MiB: an offset
// names a record for as long as its chunk lives (no record ever moves), and the chunks are
// the only memory the records take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mirelka::gazetteer {

class RecordArena {
 public:
  static constexpr std::size_t kChunkBits = 20;
  static constexpr std::size_t kChunkBytes = std::size_t{1} << kChunkBits;

  // Room for a record of `size` bytes (at most kChunkBytes) at the end of the last chunk, or
  // in a new one; returns its offset. The bytes are left uninitialised (as
  // make_unique_for_overwrite would, which not every standard library has): the caller
  // writes every one before it is read.
  std::uint64_t Allocate(std::size_t size) {
    if (chunks_.empty() || used_.back() + size > kChunkBytes) {
      chunks_.push_back(std::unique_ptr<char[]>(new char[kChunkBytes]));
      used_.push_back(0);
    }
    const std::size_t chunk = chunks_.size() - 1;
    const std::uint64_t offset = OffsetOf(chunk, used_[chunk]);
    used_[chunk] += size;
    return offset;
  }

  char* At(std::uint64_t offset) {
    return chunks_[offset >> kChunkBits].get() + (offset & (kChunkBytes - 1));
  }
  const char* At(std::uint64_t offset) const {
    return chunks_[offset >> kChunkBits].get() + (offset & (kChunkBytes - 1));
  }

  // For walking the records in the order they were stored: chunk by chunk, each up to its
  // bytes used, a record's size found from its own bytes.
  std::size_t chunk_count() const { return chunks_.size(); }
  std::size_t used(std::size_t chunk) const { return used_[chunk]; }
  static std::uint64_t OffsetOf(std::size_t chunk, std::size_t at) {
    return (std::uint64_t{chunk} << kChunkBits) | at;
  }

  // Gives a walked chunk's memory back early; its records may no longer be read.
  void ReleaseChunk(std::size_t chunk) { chunks_[chunk].reset(); }
  void Clear() {
    chunks_.clear();
    used_.clear();
  }

 private:
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<std::size_t> used_;  // bytes taken in each chunk
};

}  // namespace mirelka::gazetteer
