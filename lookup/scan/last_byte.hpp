// The last place of a byte in a range: memrchr where the C library has it (GNU), a loop
// from the end elsewhere. The lines searched backwards are short (at most 8175 bytes).
#pragma once

#include <cstddef>
#include <cstring>

#include "platform_features.hpp"

namespace mirelka::scan {

inline const char* FindLastByte(const char* from, char byte, std::size_t length) {
#if MIRELKA_HAVE_MEMRCHR
  return static_cast<const char*>(memrchr(from, byte, length));
#else
  for (std::size_t i = length; i > 0; --i) {
    if (from[i - 1] == byte) return from + i - 1;
  }
  return nullptr;
#endif
}

}  // namespace mirelka::scan
