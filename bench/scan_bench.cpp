// Throughput of the scan over a gazetteer held in memory (so the file system is left
// out): NextMatch for search texts that match few lines, against reading every line; the
// matcher's worst case; the parallel reader on 1 to 8 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/make_gazetteer.hpp"
#include "lookup/gazetteer_reader.hpp"
#include "lookup/matching.hpp"
#include "lookup/parallel_reader.hpp"
#include "tests/support/memory_source.hpp"

namespace {

using mirelka::lookup::GazetteerReader;
using mirelka::lookup::Matcher;

const std::string& Gazetteer() {
  static const std::string bytes = [] {
    std::string out;
    mirelka::bench::GazetteerMaker maker(100'000);
    maker.AppendUntil(out, std::size_t{128} << 20);
    return out;
  }();
  return bytes;
}

using mirelka::testing::MemorySource;

void ScanNextMatch(benchmark::State& state, const char* search) {
  const std::string& bytes = Gazetteer();
  const Matcher matcher(search);
  std::size_t matches = 0;
  for (auto _ : state) {
    MemorySource source(bytes);
    GazetteerReader reader(source);
    matches = 0;
    while (reader.NextMatch(matcher)) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void ScanReadLine(benchmark::State& state) {
  const std::string& bytes = Gazetteer();
  const Matcher matcher(mirelka::bench::kRareSearch);
  for (auto _ : state) {
    MemorySource source(bytes);
    GazetteerReader reader(source);
    std::size_t matches = 0;
    while (!reader.AtEnd())
      if (matcher.Matches(reader.ReadLine())) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Gazetteer().size()));
}

// The copy alone: the floor for any scan that reads blocks.
void CopyOnly(benchmark::State& state) {
  const std::string& bytes = Gazetteer();
  std::string block(mirelka::lookup::kGazetteerBlockSize, '\0');
  for (auto _ : state) {
    MemorySource source(bytes);
    while (source.Read(block.data(), block.size()) != 0) benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Lines of 254 a's and a b, searched for 255 a's: every place is a candidate that fails
// late, so the matcher changes to its linear search.
void ScanWorstCase(benchmark::State& state) {
  static const std::string bytes = [] {
    const std::string line = std::string(254, 'a') + "b\r\n";
    std::string out;
    while (out.size() < (std::size_t{128} << 20)) out += line;
    return out;
  }();
  const Matcher matcher(std::string(255, 'a'));
  for (auto _ : state) {
    MemorySource source(bytes);
    GazetteerReader reader(source);
    std::size_t matches = 0;
    while (reader.NextMatch(matcher)) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The parallel reader on the gazetteer in memory, parts copied out as pread(2) would.
void ScanParallel(benchmark::State& state) {
  const std::string& bytes = Gazetteer();
  const Matcher matcher(mirelka::bench::kRareSearch);
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    MemorySource source(bytes, true);
    mirelka::lookup::ParallelReader reader(source, bytes.size(), matcher, threads,
                                           mirelka::lookup::ScanOptions{});
    std::size_t matches = 0;
    while (reader.NextMatch(matcher)) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(ScanNextMatch, rare_name, "quakenbr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, common_letters, "berlin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, umlaut, "m\x81hlbergen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, one_byte, "q")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanWorstCase)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanParallel)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
