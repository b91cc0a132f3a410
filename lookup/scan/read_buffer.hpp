// The buffers the readers copy the file into: page-aligned, as the kernel copies into those
// fastest, and a whole number of pages long.
#pragma once

#include <cstddef>
#include <memory>

namespace mirelka::scan {

// The page the buffers are aligned to and rounded up to: the smallest page of the systems
// the program runs on, known when compiling (a larger system page only costs alignment).
inline constexpr std::size_t kBufferPageSize = 4096;

struct FreeReadBuffer {
  void operator()(char* buffer) const;
};
using ReadBuffer = std::unique_ptr<char[], FreeReadBuffer>;

// `bytes` rounded up to whole buffer pages.
constexpr std::size_t InBufferPages(std::size_t bytes) {
  return (bytes + kBufferPageSize - 1) / kBufferPageSize * kBufferPageSize;
}

// A buffer of InBufferPages(bytes); failure 7 when there is no memory for it.
ReadBuffer AllocateReadBuffer(std::size_t bytes);

}  // namespace mirelka::scan
