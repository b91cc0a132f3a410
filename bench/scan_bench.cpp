// Throughput of the scan over a gazetteer held in memory (so the file system is left
// out): NextMatch for search texts that match few lines, against reading every line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/make_gazetteer.hpp"
#include "lookup/gazetteer_reader.hpp"
#include "lookup/matching.hpp"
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

BENCHMARK_CAPTURE(ScanNextMatch, rare_name, "quakenbr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, common_letters, "berlin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, umlaut, "m\x81hlbergen")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanNextMatch, one_byte, "q")->Unit(benchmark::kMillisecond);
BENCHMARK(ScanReadLine)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
