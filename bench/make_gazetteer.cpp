// Writes a gazetteer-like file for benchmarks: make_gazetteer PATH [MEBIBYTES] [RARE_EVERY]
// (1024 MiB by default; one rare place every RARE_EVERY lines, 2000000 by default).
#include "bench/make_gazetteer.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH [MEBIBYTES] [RARE_EVERY]\n", argv[0]);
    return 2;
  }
  const unsigned long long mebibytes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
  const unsigned long long rare_every = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 2000000;
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  mirelka::bench::GazetteerMaker maker(rare_every);
  const unsigned long long total = mebibytes << 20;
  unsigned long long written = 0;
  std::string chunk;
  while (written < total) {
    chunk.clear();
    maker.AppendUntil(chunk, 1 << 20);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
      std::perror(argv[1]);
      return 1;
    }
    written += chunk.size();
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%llu bytes, %zu rare lines\n", written, maker.rare_lines());
  return 0;
}
