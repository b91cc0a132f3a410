// The usable CPUs follow the affinity mask (as `taskset -c 0` sets it), where the system
// has one.
#include "console/usable_cpus.hpp"

#include <gtest/gtest.h>

#include <cstddef>

#include "platform_features.hpp"

#if MIRELKA_HAVE_SCHED_GETAFFINITY
#include <sched.h>
#endif

namespace mirelka::console {
namespace {

TEST(UsableCpus, FollowTheAffinityMask) {
  EXPECT_GE(UsableCpus(), 1u);
#if MIRELKA_HAVE_SCHED_GETAFFINITY
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(static_cast<std::size_t>(first), &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(first), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCpus(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCpus(), static_cast<unsigned>(CPU_COUNT(&all)));
#else
  GTEST_SKIP() << "no affinity mask on this system: the CPUs online are counted";
#endif
}

}  // namespace
}  // namespace mirelka::console
