// The floor for any search of a file in the page cache: map the whole file read-only and
// count its LF bytes with AVX2 on N threads, each taking an equal share. Nothing is
// decoded, matched or checked, so no program that looks at every byte can be faster.
//
//   lf_floor FILE [THREADS]
#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

__attribute__((target("avx2,popcnt"))) std::uint64_t CountLineFeeds(const char* data,
                                                                    std::size_t size) {
  std::uint64_t count = 0;
  std::size_t i = 0;
  const __m256i lf = _mm256_set1_epi8('\n');
  for (; i + 32 <= size; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)));
    count += static_cast<std::uint64_t>(__builtin_popcount(mask));
  }
  for (; i < size; ++i) count += data[i] == '\n' ? 1 : 0;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: lf_floor FILE [THREADS]\n");
    return 2;
  }
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  const void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  const char* data = static_cast<const char*>(mapped);
  std::vector<std::uint64_t> counts(threads == 0 ? 1 : threads);
  const std::size_t share = (size + counts.size() - 1) / counts.size();
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    workers.emplace_back([&, t] {
      const std::size_t from = std::min(size, t * share);
      const std::size_t to = std::min(size, from + share);
      counts[t] = CountLineFeeds(data + from, to - from);
    });
  }
  std::uint64_t total = 0;
  for (std::size_t t = 0; t < workers.size(); ++t) {
    workers[t].join();
    total += counts[t];
  }
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}
