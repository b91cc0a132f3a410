// The write loop every output of the programs goes through.
#pragma once

#include <string_view>

namespace mirelka::console {

// Writes all of `bytes` to `fd`, retrying after signals and waiting while a non-blocking
// descriptor is full; returns the errno of a failing write, 0 when all went out.
int WriteAll(int fd, std::string_view bytes);

}  // namespace mirelka::console
