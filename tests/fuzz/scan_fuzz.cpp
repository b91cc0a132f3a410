// Differential fuzzing of the gazetteer readers: on the same bytes and search text, the
// sequential reader (reading blocks, or looking at tiny windows in place) and the parallel
// one (one to four workers, tiny parts of changing sizes, overlaps and buffer counts, so
// that part edges fall on every byte: inside a CR+LF, inside the search text, inside an
// over-long line, on the end mark), read with NextMatch, ReadLine, or both taking turns as
// the listing does (or the matches as the text the workers write), must give the lines,
// matches and failures (number and place) of a plain byte-by-byte reading and a plain
// matching rule; also when reads fail from some offset on, and, for parts looked at in
// place, when the file is cut short while they are scanned, and when a stretch of what they
// look at shows zeros that the file does not hold (pages replaced after a fault).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/support/memory_source.hpp"
#include "tests/support/reference_reader.hpp"

namespace {

namespace failure = mirelka::failure;
using mirelka::failure::Failure;
using mirelka::scan::GazetteerReader;
using mirelka::scan::Matcher;
using mirelka::scan::ParallelReader;
using mirelka::scan::ScanOptions;
using mirelka::scan::SequentialReader;
using mirelka::testing::DecodeFuzzBytes;
using mirelka::testing::kCountedLines;
using mirelka::testing::MemorySource;
using mirelka::testing::ReferenceMatches;
using mirelka::testing::ReferenceScan;
using mirelka::testing::SplitCountedLines;

[[noreturn]] void Mismatch(const char* what, const char* reader, std::size_t index) {
  std::fprintf(stderr, "mismatch: %s (%s, line %zu)\n", what, reader, index);
  std::abort();
}

enum class Turns { kReadLineOnly, kNextMatchOnly, kMixed };

std::uint32_t Next(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// Reads with ReadLine, NextMatch, or turns between the two drawn from `seed`, checking
// every result against the reference as it comes.
// The reference lines and whether each matches.
struct Expected {
  const ReferenceScan& scan;
  std::vector<bool> matches;
};

template <class Reader>
void CheckTurns(Reader& reader, const char* name, const Matcher& matcher, const Expected& expected,
                Turns mode, std::uint32_t seed) {
  const ReferenceScan& reference = expected.scan;
  std::size_t index = 0;  // the reference line the reader stands at
  auto matches = [&](std::size_t i) { return expected.matches[i]; };
  bool matching = false;  // whether the last call was NextMatch
  try {
    for (;;) {
      if (reader.AtEnd()) {
        if (index != reference.lines.size() || reference.failure != 0) {
          Mismatch("end too early", name, index);
        }
        break;
      }
      const bool read_line =
          mode == Turns::kReadLineOnly || (mode == Turns::kMixed && Next(seed) % 3 == 0);
      matching = !read_line;
      if (read_line) {
        const std::string_view line = reader.ReadLine();
        if (index >= reference.lines.size()) Mismatch("ReadLine past the lines", name, index);
        if (line != reference.lines[index].text) Mismatch("ReadLine text", name, index);
        ++index;
      } else {
        const auto line = reader.NextMatch(matcher);
        while (index < reference.lines.size() && !matches(index)) ++index;
        if (!line) {
          if (index != reference.lines.size() || reference.failure != 0) {
            Mismatch("NextMatch ended early", name, index);
          }
          if (!reader.AtEnd()) Mismatch("not at the end after NextMatch", name, index);
          break;
        }
        if (index >= reference.lines.size()) Mismatch("NextMatch past the lines", name, index);
        if (*line != reference.lines[index].text) Mismatch("NextMatch text", name, index);
        ++index;
      }
    }
  } catch (const failure::Failure& failure) {
    // NextMatch passes over the lines that do not match before it fails.
    while (matching && index < reference.lines.size() && !matches(index)) ++index;
    if (reference.failure == 0 || index != reference.lines.size()) {
      Mismatch("unexpected failure", name, index);
    }
    if (failure.number != reference.failure) Mismatch("failure number", name, index);
    if (failure.number == 15 && reader.Position() != reference.failure_place) {
      Mismatch("failure place", name, index);
    }
    return;
  }
  // Reading at the end is failure 62.
  try {
    reader.ReadLine();
    Mismatch("ReadLine at the end", name, index);
  } catch (const failure::Failure& failure) {
    if (failure.number != 62) Mismatch("failure at the end", name, index);
  }
}

// Reads the matches as text with NextMatchText and checks them and the failure after them.
void CheckText(GazetteerReader& reader, const char* name, const Matcher& matcher,
               const Expected& expected) {
  const ReferenceScan& reference = expected.scan;
  std::vector<std::string> lines;
  int failure_number = 0;
  try {
    while (const auto text = reader.NextMatchText(matcher, kCountedLines)) {
      if (!SplitCountedLines(*text, lines)) Mismatch("text cut", name, lines.size());
    }
  } catch (const failure::Failure& failure) {
    failure_number = failure.number;
    if (failure.number == 15 && reader.Position() != reference.failure_place) {
      Mismatch("failure place (text)", name, lines.size());
    }
  }
  if (failure_number != reference.failure) Mismatch("failure (text)", name, lines.size());
  std::size_t index = 0;
  for (std::size_t i = 0; i < reference.lines.size(); ++i) {
    if (!expected.matches[i]) continue;
    if (index >= lines.size() || lines[index] != reference.lines[i].text) {
      Mismatch("text line", name, index);
    }
    ++index;
  }
  if (index != lines.size()) Mismatch("text lines past the matches", name, index);
}

// A reader whose first read fails already fails as it is made, with no line read.
void CheckFailedStart(const failure::Failure& failure, const char* name,
                      const ReferenceScan& reference) {
  if (!reference.lines.empty() || failure.number != reference.failure) {
    Mismatch("failure at the start", name, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint8_t flags = data[0];
  // Search texts reach past the matcher's 16- and 32-byte steps.
  const std::size_t search_size = std::min<std::size_t>(data[1] % 48, size - 6);
  std::uint32_t seed = data[2] | static_cast<std::uint32_t>(data[3]) << 8 |
                       static_cast<std::uint32_t>(data[4]) << 16;
  const std::uint8_t shape = data[5];  // how the parallel reader is set up
  const bool mapped = (flags & 1) != 0;
  std::string search = DecodeFuzzBytes(data + 6, search_size, mapped, false);
  const std::string file =
      DecodeFuzzBytes(data + 6 + search_size, size - 6 - search_size, mapped, (flags & 2) != 0);
  // Long random search texts seldom occur in the file: take one from it instead, with
  // every other byte folded to its capital when asked.
  if ((flags & 4) != 0 && !file.empty()) {
    search = file.substr(seed % file.size(), search_size);
    if ((flags & 8) != 0) {
      for (std::size_t i = 0; i < search.size(); i += 2) {
        search[i] = static_cast<char>(
            mirelka::testing::ReferenceFold(static_cast<unsigned char>(search[i])));
      }
    }
  }
  // Now and then no byte can be read from some offset on.
  std::size_t fail_from = std::string::npos;
  if ((flags & 16) != 0 && !file.empty()) fail_from = Next(seed) % file.size();
  const int read_failure = mirelka::failure::FailureForErrno(EIO);

  const Matcher matcher(search);
  const ReferenceScan reference =
      mirelka::testing::ReadReference(file, 8174, fail_from, read_failure);
  Expected expected{reference, {}};
  for (const auto& line : reference.lines) {
    expected.matches.push_back(ReferenceMatches(line.text, search));
  }
  if ((flags & 32) != 0) {
    const ReferenceScan whole = mirelka::testing::ReadReference(file);
    for (std::size_t i = 0; i < whole.lines.size(); ++i) {
      // Each line in a buffer of exactly its size, so that a wide load past its end is seen.
      const std::string& text = whole.lines[i].text;
      const auto exact = std::make_unique<char[]>(text.size());
      std::memcpy(exact.get(), text.data(), text.size());
      const std::string_view line(exact.get(), text.size());
      const bool matches = ReferenceMatches(text, search);
      if (matcher.Matches(line) != matches) Mismatch("Matches", "matcher", i);
    }
  }

  const Turns modes[] = {Turns::kReadLineOnly, Turns::kNextMatchOnly, Turns::kMixed};
  // The sequential reader with 128-byte blocks and odd ones, each read one of the ways
  // (drawn from the seed: over many inputs each block size meets each way).
  const std::size_t odd_block = 1 + seed % 300;
  for (const std::size_t block : {std::size_t{128}, odd_block}) {
    MemorySource source(file);
    if (fail_from != std::string::npos) source.FailFrom(fail_from);
    try {
      SequentialReader reader(source, block);
      CheckTurns(reader, "sequential", matcher, expected, modes[Next(seed) % 3], seed);
    } catch (const failure::Failure& failure) {
      CheckFailedStart(failure, "sequential", reference);
    }
  }
  // The sequential reader looking at windows in place, as of a mapped file: 1 to 256
  // bytes at a time beyond the unread tail, starting at multiples of 1 to 8, taken in
  // blocks of 1 to 300 bytes.
  {
    MemorySource source(file);
    if (fail_from != std::string::npos) source.FailFrom(fail_from);
    source.UseWindows(1 + Next(seed) % 256, std::size_t{1} << (Next(seed) % 4));
    try {
      SequentialReader reader(source, 1 + Next(seed) % 300);
      CheckTurns(reader, "windows", matcher, expected, modes[Next(seed) % 3], seed);
    } catch (const failure::Failure& failure) {
      CheckFailedStart(failure, "windows", reference);
    }
  }
  // The parallel reader, set up by `shape`: 1 to 4 threads, the file in 1 to 64 parts (of
  // a byte or more), first overlaps of 1 to 32 bytes, 1 to 8 buffers; the parts read, or
  // looked at in place (then, now and then, cut short at the first look past some offset,
  // showing zeros or the old bytes past the new end).
  {
    MemorySource source(file, true);
    if (fail_from != std::string::npos) source.FailFrom(fail_from);
    const bool parts_in_place = (flags & 64) != 0;
    const bool cut = parts_in_place && (flags & 128) != 0 && !file.empty();
    ReferenceScan cut_reference;
    Expected cut_expected{cut_reference, {}};
    if (parts_in_place) source.UseParts((seed & 1) != 0);
    // Now and then a stretch of the looks shows zeros, as pages replaced after a fault that
    // the file still holds: the parts over it are read instead, and nothing changes.
    if (parts_in_place && !file.empty() && Next(seed) % 4 == 0) {
      const std::size_t from = Next(seed) % file.size();
      source.ReplaceInLooks(from, from + 1 + Next(seed) % (file.size() - from));
    }
    if (cut) {
      const std::size_t cut_at = Next(seed) % (file.size() + 1);
      source.CutWhenLookedPast(cut_at);
      // What the looks before the cut saw all ends there: the data are those of the file
      // cut short from the start.
      cut_reference = mirelka::testing::ReadReference(std::string_view(file).substr(0, cut_at),
                                                      8174, fail_from, read_failure);
      for (const auto& line : cut_reference.lines) {
        cut_expected.matches.push_back(ReferenceMatches(line.text, search));
      }
    }
    ScanOptions options;
    const std::size_t parts = 1 + (shape & 0x3F);
    options.part_size = std::max<std::size_t>(1, (file.size() + Next(seed) % parts) / parts);
    // Large parts of one to four small ones, which the parts become where many lines match.
    const std::size_t split = 1 + Next(seed) % 4;
    options.dense_part_size = std::max<std::size_t>(1, options.part_size / split);
    options.part_size = options.dense_part_size * split;
    options.first_overlap = 1 + (Next(seed) & 0x1F);
    options.buffers = 1 + (Next(seed) & 7);
    const unsigned threads = 1 + (shape >> 6);
    ParallelReader reader(source, file.size(), matcher, threads, options, &kCountedLines);
    const char* const name = parts_in_place ? "parallel, in place" : "parallel";
    // Now and then the matches are taken as the text the workers wrote.
    if (Next(seed) % 4 == 0) {
      CheckText(reader, name, matcher, cut ? cut_expected : expected);
    } else {
      CheckTurns(reader, name, matcher, cut ? cut_expected : expected, modes[Next(seed) % 3], seed);
    }
  }
  return 0;
}
