// Usable CPUs: the affinity mask where the system has one to ask (Linux's
// sched_getaffinity, found at configure time), the CPUs online elsewhere.
#include "console/usable_cpus.hpp"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform_features.hpp"

#if MIRELKA_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif

namespace mirelka::console {

unsigned UsableCpus() {
#if MIRELKA_HAVE_SCHED_GETAFFINITY
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<unsigned>(online);
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace mirelka::console
