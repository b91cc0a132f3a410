// Allocating and freeing the page-aligned read buffers.
#include "lookup/scan/read_buffer.hpp"

#include <cstdlib>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"

namespace mirelka::scan {

void FreeReadBuffer::operator()(char* buffer) const { std::free(buffer); }

ReadBuffer AllocateReadBuffer(std::size_t bytes) {
  ReadBuffer buffer(static_cast<char*>(std::aligned_alloc(kBufferPageSize, InBufferPages(bytes))));
  if (!buffer) failure::RaiseFailure(failure::kMemory, failure::site::kOutOfMemory);
  return buffer;
}

}  // namespace mirelka::scan
