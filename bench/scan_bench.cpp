// Throughput of the scan over a gazetteer held in memory (so the file system is left
// out): NextMatch for search texts that match few lines, against reading every line; the
// matcher's worst case; the parallel reader on 1 to 8 threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/make_gazetteer.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"
#include "tests/support/memory_source.hpp"

namespace {

using mirelka::scan::GazetteerReader;
using mirelka::scan::Matcher;
using mirelka::scan::ScanOptions;
using mirelka::scan::SequentialReader;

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
    SequentialReader reader(source);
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
    SequentialReader reader(source);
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
  std::string block(mirelka::scan::kGazetteerBlockSize, '\0');
  for (auto _ : state) {
    MemorySource source(bytes);
    while (source.Read(block.data(), block.size()) != 0) benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Texts built to defeat the candidate search: every place (or every other one) is a
// candidate that fails, so the matcher changes to its linear search. `line` repeated to 128
// MiB, searched for `text`.
void ScanWorstCase(benchmark::State& state, const std::string& line, const std::string& text) {
  std::string bytes;
  while (bytes.size() < (std::size_t{128} << 20)) bytes += line;
  const Matcher matcher(text);
  for (auto _ : state) {
    MemorySource source(bytes);
    SequentialReader reader(source);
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
    mirelka::scan::ParallelReader reader(source, bytes.size(), matcher, threads,
                                         mirelka::scan::ScanOptions{});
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
// Lines of 254 a's and a b, searched for 255 a's: the comparison fails late everywhere.
BENCHMARK_CAPTURE(ScanWorstCase, a255_in_a254b, std::string(254, 'a') + "b\r\n",
                  std::string(255, 'a'))
    ->Unit(benchmark::kMillisecond);
// Lines of x's searched for x's and one y: the probes, equally rare, both fit everywhere.
BENCHMARK_CAPTURE(ScanWorstCase, x7y_in_x, std::string(8170, 'x') + "\r\n", "xxxxxxxy")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScanWorstCase, x100yx100_in_x, std::string(8170, 'x') + "\r\n",
                  std::string(100, 'x') + "y" + std::string(100, 'x'))
    ->Unit(benchmark::kMillisecond);
// Lines of xy pairs searched for xy pairs ending in xz: the rare z is not probed.
BENCHMARK_CAPTURE(
    ScanWorstCase, xyxz_in_xy,
    [] {
      std::string line;
      for (int i = 0; i < 4085; ++i) line += "xy";
      return line + "\r\n";
    }(),
    "xyxyxyxyxyxyxyxz")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScanParallel)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
