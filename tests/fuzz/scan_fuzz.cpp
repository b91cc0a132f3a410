// Differential fuzzing of the block-wise reader: on the same bytes and search text, the
// fast scan (NextMatch), ReadLine, and the two taking turns as the listing does must give
// the lines, matches and failures (number and place) of a plain byte-by-byte reading and
// a plain matching rule, with large, 128-byte and odd block sizes alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console/program_exit.hpp"
#include "lookup/gazetteer_reader.hpp"
#include "lookup/matching.hpp"
#include "tests/fuzz/reference_reader.hpp"
#include "tests/support/memory_source.hpp"

namespace {

using mirelka::Failure;
using mirelka::fuzz::ReferenceMatches;
using mirelka::fuzz::ReferenceScan;
using mirelka::lookup::GazetteerReader;
using mirelka::lookup::LineMatches;
using mirelka::lookup::Matcher;

using mirelka::testing::MemorySource;

[[noreturn]] void Mismatch(const char* what, std::size_t block, std::size_t index) {
  std::fprintf(stderr, "mismatch: %s (block %zu, line %zu)\n", what, block, index);
  std::abort();
}

// Random bytes seldom form lines or matches; in the mapped form each byte picks one of a
// few bytes that matter, and a marker byte stands for a long run near the longest line.
constexpr std::string_view kAlphabet("aAbB\r\r\n\n\x1a \x84\x8e\x00\tx\x81", 16);

std::string Decode(const std::uint8_t* data, std::size_t size, bool mapped, bool runs) {
  std::string out;
  int runs_left = 4;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (!mapped) {
      out.push_back(static_cast<char>(byte));
    } else if (runs && byte >= 0xF0 && i + 1 < size && runs_left > 0) {
      --runs_left;
      out.append(8100 + data[++i] % 100, (byte & 1) != 0 ? 'x' : 'a');
    } else {
      out.push_back(kAlphabet[byte % kAlphabet.size()]);
    }
  }
  return out;
}

enum class Turns { kReadLineOnly, kNextMatchOnly, kMixed };

// Reads with ReadLine, NextMatch, or turns between the two drawn
// from `seed`, checking every result against the reference as it comes.
void CheckTurns(std::string_view file, std::size_t block, std::string_view search,
                const Matcher& matcher, const ReferenceScan& reference, Turns mode,
                std::uint32_t seed) {
  MemorySource source(file);
  GazetteerReader reader(source, block);
  std::size_t index = 0;  // the reference line the reader stands at
  auto matches = [&](std::size_t i) { return ReferenceMatches(reference.lines[i].text, search); };
  bool matching = false;  // whether the last call was NextMatch
  try {
    for (;;) {
      if (reader.AtEnd()) {
        if (index != reference.lines.size() || reference.failure != 0) {
          Mismatch("end too early", block, index);
        }
        break;
      }
      seed = seed * 1103515245u + 12345u;
      const bool read_line =
          mode == Turns::kReadLineOnly || (mode == Turns::kMixed && (seed >> 16) % 3 == 0);
      matching = !read_line;
      if (read_line) {
        const std::string_view line = reader.ReadLine();
        if (index >= reference.lines.size()) Mismatch("ReadLine past the lines", block, index);
        if (line != reference.lines[index].text) Mismatch("ReadLine text", block, index);
        ++index;
      } else {
        const auto line = reader.NextMatch(matcher);
        while (index < reference.lines.size() && !matches(index)) ++index;
        if (!line) {
          if (index != reference.lines.size() || reference.failure != 0) {
            Mismatch("NextMatch ended early", block, index);
          }
          if (!reader.AtEnd()) Mismatch("not at the end after NextMatch", block, index);
          break;
        }
        if (index >= reference.lines.size()) Mismatch("NextMatch past the lines", block, index);
        if (*line != reference.lines[index].text) Mismatch("NextMatch text", block, index);
        ++index;
      }
    }
  } catch (const Failure& failure) {
    // NextMatch passes over the lines that do not match before it fails.
    while (matching && index < reference.lines.size() && !matches(index)) ++index;
    if (reference.failure == 0 || index != reference.lines.size()) {
      Mismatch("unexpected failure", block, index);
    }
    if (failure.number != reference.failure) Mismatch("failure number", block, index);
    if (reader.Position() != reference.failure_place) Mismatch("failure place", block, index);
    return;
  }
  // Reading at the end is failure 62.
  try {
    reader.ReadLine();
    Mismatch("ReadLine at the end", block, index);
  } catch (const Failure& failure) {
    if (failure.number != 62) Mismatch("failure at the end", block, index);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  // Search texts reach past the matcher's 16- and 32-byte steps.
  const std::size_t search_size = std::min<std::size_t>(data[1] % 48, size - 4);
  const std::uint32_t seed = data[2] | static_cast<std::uint32_t>(data[3]) << 8;
  const bool mapped = (flags & 1) != 0;
  std::string search = Decode(data + 4, search_size, mapped, false);
  const std::string file =
      Decode(data + 4 + search_size, size - 4 - search_size, mapped, (flags & 2) != 0);
  // Long random search texts seldom occur in the file: take one from it instead, with
  // every other byte folded to its capital when asked.
  if ((flags & 4) != 0 && !file.empty()) {
    search = file.substr(seed % file.size(), search_size);
    if ((flags & 8) != 0) {
      for (std::size_t i = 0; i < search.size(); i += 2) {
        search[i] =
            static_cast<char>(mirelka::fuzz::ReferenceFold(static_cast<unsigned char>(search[i])));
      }
    }
  }

  const Matcher matcher(search);
  const ReferenceScan reference = mirelka::fuzz::ReadReference(file);
  for (std::size_t i = 0; i < reference.lines.size(); ++i) {
    // Each line in a buffer of exactly its size, so that a wide load past its end is seen.
    const std::string& text = reference.lines[i].text;
    const auto exact = std::make_unique<char[]>(text.size());
    std::memcpy(exact.get(), text.data(), text.size());
    const std::string_view line(exact.get(), text.size());
    const bool expected = ReferenceMatches(text, search);
    if (matcher.Matches(line) != expected) Mismatch("Matches", 0, i);
    if (LineMatches(line, search) != expected) Mismatch("LineMatches", 0, i);
  }
  // The large default buffer is costly to set up under the sanitizers, so it runs once,
  // taking turns; the small blocks run each way.
  CheckTurns(file, mirelka::lookup::kGazetteerBlockSize, search, matcher, reference, Turns::kMixed,
             seed);
  const std::size_t odd_block = 1 + seed % 300;
  for (const std::size_t block : {std::size_t{128}, odd_block}) {
    CheckTurns(file, block, search, matcher, reference, Turns::kReadLineOnly, seed);
    CheckTurns(file, block, search, matcher, reference, Turns::kNextMatchOnly, seed);
    CheckTurns(file, block, search, matcher, reference, Turns::kMixed, seed);
  }
  return 0;
}
