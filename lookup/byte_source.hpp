// Where the gazetteer's bytes come from (the file, or a test's bytes and failures), and the
// limits of its lines and blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelka::lookup {

inline constexpr std::size_t kMaxLineLength = 8174;
// Bytes asked for per read.
inline constexpr std::size_t kGazetteerBlockSize = 256 * 1024;

class PositionalSource;

// Where the reader's bytes come from: the file, or a test's bytes and failures.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; returns how many (0 at the physical end). A failing read
  // raises its failure number itself.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // The same bytes read by place, for a source that allows it (a regular file); nullptr
  // otherwise.
  virtual PositionalSource* Positional() { return nullptr; }
};

// Reading at any place, from several threads at once.
class PositionalSource {
 public:
  virtual ~PositionalSource() = default;
  // The size when the source was opened.
  virtual std::uint64_t Size() const = 0;
  // Reads up to `size` bytes at `offset`: returns how many were read (0 at the end), or,
  // when the read fails, 0 with `error` set to its errno (otherwise `error` is 0). Never
  // raises: it may run on any thread.
  virtual std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset, int& error) = 0;
};

}  // namespace mirelka::lookup
