# The calls beyond POSIX that the code uses where the system has them, each with a
# portable fallback: found here and written into platform_features.hpp, which every
# module sees through mirelka_console.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <sched.h>
int main() { cpu_set_t s; CPU_ZERO(&s); return sched_getaffinity(0, sizeof s, &s) + CPU_COUNT(&s); }"
  MIRELKA_HAVE_SCHED_GETAFFINITY)
check_cxx_source_compiles("
#include <fcntl.h>
#include <unistd.h>
int main() { int fds[2]; return pipe2(fds, O_NONBLOCK | O_CLOEXEC); }"
  MIRELKA_HAVE_PIPE2)
check_cxx_source_compiles("
#include <sys/eventfd.h>
int main() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }"
  MIRELKA_HAVE_EVENTFD)
check_cxx_source_compiles("
#include <cstring>
#include <string.h>
int main() { static const char s[] = \"ab\"; return memrchr(s, 'a', 2) == s ? 0 : 1; }"
  MIRELKA_HAVE_MEMRCHR)
# glibc on x86 (<sys/platform/x86.h> with CPU_FEATURE_ACTIVE): the features the C library
# found at its start.
check_cxx_source_compiles("
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
int main() { return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(SSE2) ? 0 : 1; }"
  MIRELKA_HAVE_CPU_FEATURE_ACTIVE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/platform_features.hpp.in
               ${PROJECT_BINARY_DIR}/generated/platform_features.hpp)
