// The write loops every output of the programs goes through: all of it, waiting as long as
// the output needs, or as much as the output takes within a short time.
#pragma once

#include <string_view>

namespace mirelka::console {

// Writes all of `bytes` to `fd`, retrying after signals and waiting while a non-blocking
// descriptor is full; returns the errno of a failing write, 0 when all went out.
int WriteAll(int fd, std::string_view bytes);
// As WriteAll, but gives up once `give_up()` says so, looked at before every write after
// the first (a signal cuts a blocked write short, so it is looked at soon after one
// comes): returns EINTR then. `bytes` is left holding what was not written.
int WriteAllUnless(int fd, std::string_view& bytes, bool (*give_up)());
// Writes `bytes` to `fd` as far as it takes them within `timeout_ms`: the descriptor is
// non-blocking meanwhile (and its flags as before afterwards), and a full output is
// waited for only until then. Returns 0 when all went out, ETIMEDOUT when the time ran
// out first, or the errno of a failing write. Only async-signal-safe calls (fcntl, write,
// poll, clock_gettime, nanosleep), and errno is kept: signal handlers use it.
int WriteAllWithin(int fd, std::string_view bytes, int timeout_ms);

}  // namespace mirelka::console
