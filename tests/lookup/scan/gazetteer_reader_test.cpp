// Tests of the gazetteer reader: line ends, the data end, long lines, block sizes.
#include "lookup/scan/gazetteer_reader.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"
#include "tests/support/memory_source.hpp"
#include "tests/support/reference_reader.hpp"

namespace mirelka::scan {
namespace {

using namespace std::string_literals;

using testing::MemorySource;

struct Outcome {
  std::vector<std::string> lines;
  int failure = 0;                  // 0: the data ended normally
  std::uint64_t failure_place = 0;  // the reader's position at the failure

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << outcome.lines.size() << " lines {";
  for (const auto& line : outcome.lines) {
    out << '"'
        << (line.size() > 20 ? line.substr(0, 20) + "...(" + std::to_string(line.size()) + ")"
                             : line)
        << "\" ";
  }
  return out << "} failure " << outcome.failure << " at " << outcome.failure_place;
}

// How the sequential reader gets its bytes: blocks of a size, or windows of a size that
// start at multiples of an alignment.
struct Way {
  std::size_t block = kGazetteerBlockSize;
  std::size_t window = 0;  // 0: blocks
  std::size_t alignment = 1;
};

std::string Describe(const Way& way) {
  return way.window == 0 ? "block " + std::to_string(way.block)
                         : "window " + std::to_string(way.window) + " aligned to " +
                               std::to_string(way.alignment);
}

// Windows are taken a block at a time too.
const Way kWays[] = {{kGazetteerBlockSize},
                     {128},
                     {7},
                     {1},
                     {kGazetteerBlockSize, 1},
                     {kGazetteerBlockSize, 7, 4},
                     {7, 300, 64},
                     {128, 64 * 1024, 4096}};

// How the parallel reader is set up in a test: workers, part size, first overlap, buffers,
// and the parts' size where many lines match (0: the default).
struct Shape {
  unsigned threads;
  std::size_t part;
  std::size_t overlap;
  std::size_t buffers;
  std::size_t dense = 0;
};

std::unique_ptr<ParallelReader> Parallel(MemorySource& source, const Matcher& matcher,
                                         const Shape& shape) {
  ScanOptions options;
  options.part_size = shape.part;
  options.first_overlap = shape.overlap;
  options.buffers = shape.buffers;
  return std::make_unique<ParallelReader>(source, source.Size(), matcher, shape.threads, options);
}

// Every line through ReadLine, or with `matcher` every match through NextMatch (after
// which the reader is at its end); the failure met, and the reader's position then.
template <class Reader>
Outcome Collect(Reader& reader, const Matcher* matcher) {
  Outcome outcome;
  try {
    if (matcher == nullptr) {
      while (!reader.AtEnd()) outcome.lines.emplace_back(reader.ReadLine());
    } else {
      while (const auto line = reader.NextMatch(*matcher)) outcome.lines.emplace_back(*line);
      EXPECT_TRUE(reader.AtEnd());
    }
  } catch (const failure::Failure& failure) {
    outcome.failure = failure.number;
    outcome.failure_place = reader.Position();
  }
  return outcome;
}

// `bytes` read by the sequential reader the `way` given, or by the parallel one in the
// `shape` given: every line, or with a search text the lines that hold it. No byte from
// `fail_from` on can be read; a failure of the sequential reader's first read comes out
// of its making.
Outcome ReadAll(const std::string& bytes, const Way& way,
                const std::optional<std::string>& search = std::nullopt,
                std::size_t fail_from = std::string::npos) {
  MemorySource source(bytes);
  if (fail_from != std::string::npos) source.FailFrom(fail_from);
  if (way.window != 0) source.UseWindows(way.window, way.alignment);
  SequentialReader reader(source, way.block);
  const Matcher matcher(search.value_or(""));
  return Collect(reader, search ? &matcher : nullptr);
}

Outcome ReadAll(const std::string& bytes, const Shape& shape,
                const std::optional<std::string>& search = std::nullopt,
                std::size_t fail_from = std::string::npos) {
  MemorySource source(bytes, true);
  if (fail_from != std::string::npos) source.FailFrom(fail_from);
  const Matcher matcher(search.value_or(""));
  const auto reader = Parallel(source, matcher, shape);
  return Collect(*reader, search ? &matcher : nullptr);
}

// The form of the text in the tests: each line after its length in 4 bytes, so that the
// lines come back whatever bytes they hold.
const MatchForm kCountedLines{[](char* out, std::string_view line) {
                                const auto length = static_cast<std::uint32_t>(line.size());
                                std::memcpy(out, &length, 4);
                                std::memcpy(out + 4, line.data(), line.size());
                                return out + 4 + line.size();
                              },
                              1};

void AppendCountedLines(std::string_view text, std::vector<std::string>& lines) {
  while (text.size() >= 4) {
    std::uint32_t length = 0;
    std::memcpy(&length, text.data(), 4);
    lines.emplace_back(text.substr(4, length));
    text.remove_prefix(4 + length);
  }
  EXPECT_TRUE(text.empty());
}

// The matches of `search` as the text the parallel reader's workers write, from parts read
// or looked at in place.
Outcome ReadText(const std::string& bytes, const Shape& shape, const std::string& search,
                 bool in_place) {
  MemorySource source(bytes, true);
  if (in_place) source.UseParts();
  const Matcher matcher(search);
  ScanOptions options;
  options.part_size = shape.part;
  options.dense_part_size = shape.dense;
  options.first_overlap = shape.overlap;
  options.buffers = shape.buffers;
  ParallelReader reader(source, source.Size(), matcher, shape.threads, options, &kCountedLines);
  Outcome outcome;
  try {
    while (const auto text = reader.NextMatchText(matcher, kCountedLines)) {
      AppendCountedLines(*text, outcome.lines);
    }
    EXPECT_TRUE(reader.AtEnd());
  } catch (const failure::Failure& failure) {
    outcome.failure = failure.number;
    outcome.failure_place = reader.Position();
  }
  return outcome;
}

// A file whose CR+LF after the first line is split between the bytes `block - 1` and
// `block`, with further lines behind it.
std::string CrLfSplitAt(std::size_t block) {
  std::string bytes;
  const std::string filler = std::string(999, 'f') + "\r\n";
  while (bytes.size() + filler.size() + 1 < block) bytes += filler;
  bytes += std::string(block - 1 - bytes.size(), 'a') + "\r\nBonn\r\nbonn";
  return bytes;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t cr = bytes.find('\r', from);
    lines.push_back(bytes.substr(from, cr - from));
    if (cr == std::string::npos) break;
    from = cr + 1 + (bytes.compare(cr + 1, 1, "\n") == 0 ? 1 : 0);
  }
  return lines;
}

const std::string kLongest(kMaxLineLength, 'x');
const std::string kTooLong(kMaxLineLength + 1, 'x');

struct ReaderCase {
  const char* name;
  std::string bytes;
  Outcome expected;
};

std::vector<ReaderCase> ReaderCases() {
  return {
      {"empty file", "", {}},
      {"begins with the mark",
       "\x1a"
       "Bonn\r\n",
       {}},
      {"line then mark",
       "Bonn\x1a"
       "Koeln\r\nBonn\r\n",
       {{"Bonn"}}},
      {"mark after a line end",
       "Bonn\r\n\x1a"
       "Bonn",
       {{"Bonn"}}},
      {"mark after a bare CR", "Bonn\r\x1a\nBonn", {{"Bonn"}}},
      {"CR alone", "Bonn\rKoeln\r", {{"Bonn", "Koeln"}}},
      {"CR+LF", "Bonn\r\nKoeln\r\n", {{"Bonn", "Koeln"}}},
      {"CR CR LF", "abc\r\r\nBonn", {{"abc", "", "Bonn"}}},
      {"lone CR, lone CR+LF, lone LF", "\r\r\n\n", {{"", "", "\n"}}},
      {"LF after a line end stays", "Bonn\r\n\n\nKoeln\r\n", {{"Bonn", "\n\nKoeln"}}},
      {"LF-only file is one line", "Bonn\nKoeln\nbonn\n", {{"Bonn\nKoeln\nbonn\n"}}},
      {"LF-only file too long", std::string(9000, '\n'), {{}, 15, 0}},
      {"last line without a line end", "Bonn\r\nbonn", {{"Bonn", "bonn"}}},
      {"NUL and tab kept", "B\0o\tnn\r\n\tbonn \r\n"s, {{"B\0o\tnn"s, "\tbonn "}}},
      {"CR+LF split at 128", CrLfSplitAt(128), {SplitLines(CrLfSplitAt(128))}},
      {"CR+LF split at the default block",
       CrLfSplitAt(kGazetteerBlockSize),
       {SplitLines(CrLfSplitAt(kGazetteerBlockSize))}},
      {"8174 bytes", kLongest + "\r\nBonn", {{kLongest, "Bonn"}}},
      {"8174 bytes at the end", "Bonn\r\n" + kLongest, {{"Bonn", kLongest}}},
      {"8174 bytes before the mark", kLongest + "\x1a" + kTooLong, {{kLongest}}},
      {"8175 bytes", kTooLong + "\r\nBonn\r\n", {{}, 15, 0}},
      {"8175 bytes at the end", "Bonn\r\n" + kTooLong, {{"Bonn"}, 15, 6}},
      {"8175 bytes after a match",
       "Bonn\r\nxx\r\n" + kTooLong + "\r\nBonn\r\n",
       {{"Bonn", "xx"}, 15, 10}},
      {"8175 bytes holding the search text", "Bonn\r\n" + kTooLong + "Bonn\r\n", {{"Bonn"}, 15, 6}},
      {"8175 bytes far behind short lines",
       [] {
         std::string bytes;
         for (int i = 0; i < 5000; ++i) bytes += "Ort " + std::to_string(i) + "\r\n";
         return bytes + kTooLong;
       }(),
       [] {
         Outcome outcome;
         std::size_t size = 0;
         for (int i = 0; i < 5000; ++i) {
           outcome.lines.push_back("Ort " + std::to_string(i));
           size += outcome.lines.back().size() + 2;
         }
         outcome.failure = 15;
         outcome.failure_place = size;
         return outcome;
       }()},
  };
}

// Every case through ReadLine and through NextMatch (with a search text that some lines
// hold, one that none holds and the empty one), with the default blocks, 128-byte blocks
// and tiny ones, and through windows of one byte on, at odd and page-like alignments.
TEST(GazetteerReader, CasesFromRealBytes) {
  for (const auto& c : ReaderCases()) {
    for (const Way& way : kWays) {
      // Byte-sized windows of the largest cases cost much and show nothing new.
      if (way.window != 0 && way.window < 8 && c.bytes.size() > 20000) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + Describe(way));
      EXPECT_EQ(ReadAll(c.bytes, way), c.expected);
      for (const std::string search : {"bonn", "\x01zz", "", "\n\n", "\nk"}) {
        Outcome expected = c.expected;
        std::erase_if(expected.lines, [&](const std::string& line) {
          return !testing::ReferenceMatches(line, search);
        });
        EXPECT_EQ(ReadAll(c.bytes, way, search), expected) << "search " << search;
      }
    }
  }
}

// The same cases through the parallel reader, with parts so small that their edges fall
// inside line ends, search texts and over-long lines, and with the default parts.
TEST(GazetteerReader, ParallelCasesFromRealBytes) {
  const Shape shapes[] = {{1, 1, 1, 1},     {2, 3, 2, 2},          {3, 7, 5, 4},
                          {4, 128, 16, 3},  {2, 4096, 64, 8},      {3, 256 * 1024, 4096, 6},
                          {2, 12, 3, 3, 4}, {3, 4096, 64, 8, 1024}};
  for (const auto& c : ReaderCases()) {
    for (const Shape& shape : shapes) {
      // Byte-sized parts of the largest cases cost much and show nothing new.
      const std::size_t smallest =
          shape.dense != 0 ? std::min(shape.part, shape.dense) : shape.part;
      if (smallest < 8 && c.bytes.size() > 20000) continue;
      SCOPED_TRACE(std::string(c.name) + ", part " + std::to_string(shape.part) + ", threads " +
                   std::to_string(shape.threads));
      EXPECT_EQ(ReadAll(c.bytes, shape), c.expected);
      for (const std::string search : {"bonn", "\x01zz", "", "\n\n", "\nk", "Bonn\r"}) {
        Outcome expected = c.expected;
        std::erase_if(expected.lines, [&](const std::string& line) {
          return !testing::ReferenceMatches(line, search) || search.find('\r') != std::string::npos;
        });
        EXPECT_EQ(ReadAll(c.bytes, shape, search), expected) << "search " << search;
        for (const bool in_place : {false, true}) {
          EXPECT_EQ(ReadText(c.bytes, shape, search, in_place), expected)
              << "search " << search << (in_place ? ", text, in place" : ", text, read");
        }
      }
    }
  }
}

// A stretch of the parts looked at in place that shows zeros (pages replaced after a fault,
// which the file still holds) loses no line and invents none: every part that reaches it is
// read instead, whether its matches are handed out one by one or written as text.
TEST(GazetteerReader, PartsOverAReplacedStretchAreReadInstead) {
  std::string bytes;
  for (int i = 0; i < 400; ++i)
    bytes += (i % 3 == 0 ? "Bonn " : "Ort ") + std::to_string(i) + "\r\n";
  const Matcher matcher("bonn");
  Outcome expected;
  for (const std::string& line : SplitLines(bytes)) {
    if (matcher.Matches(line)) expected.lines.push_back(line);
  }
  const Shape shapes[] = {{1, 64, 8, 2}, {3, 100, 16, 4}, {4, 512, 64, 8}};
  const std::pair<std::size_t, std::size_t> stretches[] = {
      {0, 1}, {95, 205}, {1000, 1001}, {bytes.size() - 9, bytes.size()}, {0, bytes.size()}};
  for (const Shape& shape : shapes) {
    for (const auto& [from, to] : stretches) {
      SCOPED_TRACE("part " + std::to_string(shape.part) + ", zeros in [" + std::to_string(from) +
                   ", " + std::to_string(to) + ")");
      for (const bool text : {false, true}) {
        MemorySource source(bytes, true);
        source.UseParts();
        source.ReplaceInLooks(from, to);
        ScanOptions options;
        options.part_size = shape.part;
        options.first_overlap = shape.overlap;
        options.buffers = shape.buffers;
        ParallelReader reader(source, source.Size(), matcher, shape.threads, options,
                              &kCountedLines);
        Outcome got;
        if (text) {
          while (const auto block = reader.NextMatchText(matcher, kCountedLines)) {
            AppendCountedLines(*block, got.lines);
          }
        } else {
          got = Collect(reader, &matcher);
        }
        EXPECT_EQ(got, expected) << (text ? "text" : "matches");
      }
    }
  }
}

// Where many lines match, the parts become small, and large again where few do (at a
// multiple of their size): the text stays that of every matching line in file order.
TEST(GazetteerReader, PartsChangeSizeWithTheShareOfMatches) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 30; ++i) {
      const std::string line = (block % 3 == 0 ? "Bonn " : "Ort ") + std::to_string(block * 30 + i);
      if (block % 3 == 0) expected.push_back(line);
      bytes += line + "\r\n";
    }
  }
  for (const Shape& shape : {Shape{3, 256, 16, 4, 64}, Shape{2, 1024, 64, 6, 128},
                             Shape{1, 512, 16, 2, 32}, Shape{4, 300, 16, 8, 100}}) {
    for (const bool in_place : {false, true}) {
      SCOPED_TRACE("part " + std::to_string(shape.part) + (in_place ? ", in place" : ", read"));
      EXPECT_EQ(ReadText(bytes, shape, "bonn", in_place), Outcome{expected});
    }
  }
}

// Text gathered line by line (the one-thread reader) or written by the workers: every
// matching line before an over-long one or a failed read, then the failure.
TEST(GazetteerReader, MatchTextComesBeforeTheFailureAtItsPlace) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "Ort " + std::to_string(i) + "\r\n";
  const std::size_t before = bytes.size();
  const std::string file = bytes + std::string(kMaxLineLength + 1, 'o') + "\r\nOrt\r\n";
  const Matcher matcher("ort");
  for (const int way : {0, 1, 2}) {
    for (const bool failing_read : {false, true}) {
      SCOPED_TRACE(std::to_string(way) + (failing_read ? ", failing read" : ", too long"));
      MemorySource source(file, true);
      if (way == 2) source.UseParts();
      if (failing_read) source.FailFrom(before + 2);
      ScanOptions options;
      options.part_size = 1000;
      std::unique_ptr<GazetteerReader> reader;
      if (way == 0) {
        reader = std::make_unique<SequentialReader>(source, 128);
      } else {
        reader = std::make_unique<ParallelReader>(source, source.Size(), matcher, 3, options,
                                                  &kCountedLines);
      }
      std::vector<std::string> lines;
      try {
        while (const auto text = reader->NextMatchText(matcher, kCountedLines)) {
          AppendCountedLines(*text, lines);
        }
        ADD_FAILURE() << "no failure";
      } catch (const failure::Failure& failure) {
        EXPECT_EQ(failure.number, failing_read ? failure::FailureForErrno(EIO) : 15);
      }
      ASSERT_EQ(lines.size(), 3000u);
      EXPECT_EQ(lines.back(), "Ort 2999");
    }
  }
}

TEST(GazetteerReader, SearchTextsNoFileLineHoldsStillCheckEveryLine) {
  for (const std::string search : {"Bonn\r", "\x1a"}) {
    for (const Way& way : {Way{128}, Way{0, 5, 2}}) {
      EXPECT_EQ(ReadAll("Bonn\r\nBonn\x1a", way, search), Outcome{});
      EXPECT_EQ(ReadAll("Bonn\r\n" + kTooLong, way, search), (Outcome{{}, 15, 6}));
    }
  }
}

TEST(GazetteerReader, ReadLineAtTheEndIsFailure62) {
  for (const std::string bytes : {"", "Bonn\r\n",
                                  "Bonn\x1a"
                                  "Bonn"}) {
    MemorySource source(bytes);
    SequentialReader reader(source);
    while (!reader.AtEnd()) reader.ReadLine();
    try {
      reader.ReadLine();
      ADD_FAILURE() << "no failure";
    } catch (const failure::Failure& failure) {
      EXPECT_EQ(failure.number, 62);
      EXPECT_EQ(failure.position, failure::site::kReadAtEnd);
    }
  }
}

TEST(GazetteerReader, ReadLineAndNextMatchTakeTurns) {
  // The flow reads one line itself whenever a page is full, then goes on matching.
  const std::string bytes = "Bonn\r\nx\r\nBonn 2\r\nBonn 3\r\ny\r\nBonn 4";
  for (const Way& way : {Way{3}, Way{128}, Way{0, 3}, Way{0, 9, 4}}) {
    SCOPED_TRACE(Describe(way));
    MemorySource source(bytes);
    if (way.window != 0) source.UseWindows(way.window, way.alignment);
    SequentialReader reader(source, way.block);
    const Matcher matcher("BONN");
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn");
    EXPECT_EQ(reader.ReadLine(), "x");
    EXPECT_EQ(reader.ReadLine(), "Bonn 2");
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn 3");
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn 4");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.NextMatch(matcher), std::nullopt);
  }
}

TEST(GazetteerReader, ReadsNoBlockBeyondTheMarkAndCallsTheHookPerFurtherBlock) {
  const std::string bytes = std::string(300, 'a') + "\r\nBonn\x1a" + std::string(1000, 'z');
  MemorySource source(bytes);
  SequentialReader reader(source, 128);
  int hooks = 0;
  reader.SetBlockHook([&] { ++hooks; });
  while (!reader.AtEnd()) reader.ReadLine();
  // The mark stands in the third block; that block is the last one read.
  EXPECT_EQ(source.reads, 3);
  EXPECT_EQ(source.handed_out, 384u);
  EXPECT_EQ(hooks, 2);
}

// Delivers its bytes in one read, then fails with the given failure.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::string bytes, int failure) : bytes_(std::move(bytes)), failure_(failure) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (done_) failure::RaiseFailure(failure_, failure::site::kReadNextBlock);
    done_ = true;
    const std::size_t n = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), n);
    return n;
  }

 private:
  std::string bytes_;
  int failure_;
  bool done_ = false;
};

TEST(GazetteerReader, AFailingReadStopsWhereTheNextBlockIsNeeded) {
  {
    FailingSource source("Bonn\r\nKoeln\r\nbo", 72);
    SequentialReader reader(source, 128);
    EXPECT_EQ(reader.ReadLine(), "Bonn");
    EXPECT_EQ(reader.ReadLine(), "Koeln");
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_THROW(reader.ReadLine(), failure::Failure);
  }
  {
    // A CR as the last byte read: the line is complete only once the next byte is known.
    FailingSource source("Bonn\r", 71);
    SequentialReader reader(source, 128);
    try {
      reader.ReadLine();
      ADD_FAILURE() << "no failure";
    } catch (const failure::Failure& failure) {
      EXPECT_EQ(failure.number, 71);
      EXPECT_EQ(failure.position, failure::site::kReadNextBlock);
    }
  }
  {
    FailingSource source("Bonn\r\nKoeln\r\nbo", 57);
    SequentialReader reader(source, 128);
    const Matcher matcher("KOELN");
    EXPECT_EQ(reader.NextMatch(matcher), "Koeln");
    EXPECT_THROW(reader.NextMatch(matcher), failure::Failure);
  }
}

TEST(GazetteerReader, ParallelReadLineAndNextMatchTakeTurnsAcrossPartEdges) {
  const std::string bytes = "Bonn\r\nx\r\nBonn 2\r\nBonn 3\r\ny\r\nBonn 4";
  for (std::size_t part = 1; part <= 9; ++part) {
    SCOPED_TRACE(part);
    MemorySource source(bytes, true);
    const Matcher matcher("BONN");
    const auto reader = Parallel(source, matcher, {2, part, 1, 2});
    EXPECT_EQ(reader->NextMatch(matcher), "Bonn");
    EXPECT_EQ(reader->ReadLine(), "x");
    EXPECT_EQ(reader->ReadLine(), "Bonn 2");
    EXPECT_EQ(reader->NextMatch(matcher), "Bonn 3");
    // A matcher other than the one the workers search for is answered line by line.
    EXPECT_EQ(reader->NextMatch(Matcher("4")), "Bonn 4");
    EXPECT_TRUE(reader->AtEnd());
    EXPECT_EQ(reader->NextMatch(matcher), std::nullopt);
  }
}

// Failing reads: the lines before the failure, then the failure, where the sequential
// reader meets it; never behind the data end or an earlier failure 15.
TEST(GazetteerReader, AFailingReadShowsWhereTheListingReachesIt) {
  const int read_fault = failure::FailureForErrno(EIO);
  const struct {
    const char* name;
    std::string bytes;
    std::size_t fail_from;
    Outcome expected;  // the failure place is compared for failure 15 only
  } cases[] = {
      {"inside a line", "Bonn\r\nKoeln\r\nbonn\r\n", 15, {{"Bonn", "Koeln"}, read_fault}},
      {"after a CR: the LF cannot be told", "Bonn\r\nKoeln\r\nbonn", 12, {{"Bonn"}, read_fault}},
      {"at a line start", "Bonn\r\nKoeln\r\nbonn", 13, {{"Bonn", "Koeln"}, read_fault}},
      {"at the first byte", "Bonn\r\n", 0, {{}, read_fault}},
      {"behind the mark", "Bonn\r\n\x1a" + std::string(300, 'x'), 100, {{"Bonn"}}},
      {"behind an over-long line",
       "Bonn\r\n" + kTooLong + "\r\nbonn\r\n",
       6 + kTooLong.size() + 3,
       {{"Bonn"}, 15, 6}},
  };
  auto same = [](const Outcome& got, const Outcome& want) {
    return got.lines == want.lines && got.failure == want.failure &&
           (want.failure != 15 || got.failure_place == want.failure_place);
  };
  const Shape shapes[] = {{1, 1, 1, 1}, {3, 5, 2, 3}, {2, 64, 64, 2}, {4, 4096, 4096, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome matching = c.expected;
    std::erase_if(matching.lines,
                  [](const std::string& line) { return !testing::ReferenceMatches(line, "o"); });
    for (const Way& way : {Way{128}, Way{7}, Way{0, 7, 4}, Way{0, 4096, 4096}}) {
      Outcome got;
      try {
        got = ReadAll(c.bytes, way, std::nullopt, c.fail_from);
      } catch (const failure::Failure& failure) {
        got.failure = failure.number;  // the first block already failed
      }
      EXPECT_TRUE(same(got, c.expected)) << "sequential, " << Describe(way) << ": " << got;
    }
    for (const Shape& shape : shapes) {
      SCOPED_TRACE("part " + std::to_string(shape.part));
      for (const bool match : {false, true}) {
        const Outcome got = ReadAll(
            c.bytes, shape, match ? std::optional<std::string>("o") : std::nullopt, c.fail_from);
        EXPECT_TRUE(same(got, match ? matching : c.expected)) << got;
      }
    }
  }
}

// A file that shrinks while it is read gives the lines read so far and the end. Read
// by blocks, whatever the reads still bring is read; looked at in windows, the data end
// exactly where the file now ends, though the window still holds (zero) bytes behind it.
TEST(GazetteerReader, AShrinkingFileGivesTheLinesSoFarAndTheEnd) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("Ort " + std::to_string(i));
    bytes += lines.back() + "\r\n";
  }
  const std::size_t new_size = bytes.size() / 2 + 3;  // inside a line
  const std::vector<std::string> left = SplitLines(bytes.substr(0, new_size));
  enum class Kind { kBlocks, kWindows, kParallel };
  const struct {
    Kind kind;
    std::size_t window;  // for kWindows: the shrink falls in the window being looked at
  } variants[] = {{Kind::kBlocks, 0},
                  {Kind::kWindows, 1000},
                  {Kind::kWindows, 4096},
                  {Kind::kWindows, 64 * 1024},
                  {Kind::kParallel, 0}};
  for (const auto& variant : variants) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(variant.kind)) + ", window " +
                 std::to_string(variant.window));
    MemorySource source(bytes, variant.kind == Kind::kParallel);
    if (variant.kind == Kind::kWindows) source.UseWindows(variant.window, 64);
    const Matcher matcher("ort");
    std::unique_ptr<ParallelReader> parallel_reader;
    std::unique_ptr<SequentialReader> sequential_reader;
    if (variant.kind == Kind::kParallel) {
      parallel_reader = Parallel(source, matcher, {3, 100, 16, 2});
    } else {
      sequential_reader = std::make_unique<SequentialReader>(source, 128);
    }
    auto next = [&] {
      return parallel_reader ? parallel_reader->NextMatch(matcher)
                             : sequential_reader->NextMatch(matcher);
    };
    std::vector<std::string> got;
    got.emplace_back(*next());
    source.ShrinkTo(new_size);
    // Every other line read by ReadLine, as the flow does after a full page.
    for (bool turn = false;; turn = !turn) {
      if (turn && sequential_reader && !sequential_reader->AtEnd()) {
        got.emplace_back(sequential_reader->ReadLine());
      } else if (const auto line = next()) {
        got.emplace_back(*line);
      } else {
        break;
      }
    }
    if (variant.kind == Kind::kWindows) {
      EXPECT_EQ(got, left);
    } else {
      ASSERT_LE(got.size(), lines.size());
      ASSERT_GE(got.size(), 2u);
      // Whole lines in order; only the last may be cut where the file now ends.
      for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], lines[i]);
      EXPECT_EQ(lines[got.size() - 1].rfind(got.back(), 0), 0u) << got.back();
    }
    EXPECT_TRUE(parallel_reader ? parallel_reader->AtEnd() : sequential_reader->AtEnd());
  }
}

// Looked at in windows, a file cut at any byte after any number of matches: the matches
// before the cut as they were, then exactly the lines of the bytes left that start where
// the reader stood (the last one cut short), whatever the window and block edges.
TEST(GazetteerReader, WindowsOfAFileCutAnywhereEndWhereItEnds) {
  const std::string bytes = "Ort 1\r\nOrt 22\r\r\nOrt\n333\rOrt 4444\r\nOrt 5\r\n\nOrt 6\r\nOrt 7";
  // The lines of `data` that start at or after `from`, as the reader splits them.
  auto lines_from = [](const std::string& data, std::uint64_t from) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
      const std::size_t cr = data.find('\r', start);
      if (start >= from) lines.push_back(data.substr(start, cr - start));
      if (cr == std::string::npos) break;
      start = cr + 1 + (data.compare(cr + 1, 1, "\n") == 0 ? 1 : 0);
    }
    return lines;
  };
  const Matcher matcher("ort");
  auto matching = [&](std::vector<std::string> lines) {
    std::erase_if(lines, [&](const std::string& line) { return !matcher.Matches(line); });
    return lines;
  };
  const std::vector<std::string> all = matching(lines_from(bytes, 0));
  for (const Way& way : {Way{3, 5, 2}, Way{16, 9, 8}, Way{kGazetteerBlockSize, 64, 64}}) {
    for (std::size_t before = 0; before <= all.size(); ++before) {
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(Describe(way) + ", cut at " + std::to_string(cut) + " after " +
                     std::to_string(before));
        MemorySource source(bytes);
        source.UseWindows(way.window, way.alignment);
        SequentialReader reader(source, way.block);
        std::vector<std::string> got;
        while (got.size() < before) got.emplace_back(*reader.NextMatch(matcher));
        const std::uint64_t stood = reader.Position();
        source.ShrinkTo(cut);
        while (const auto line = reader.NextMatch(matcher)) got.emplace_back(*line);
        std::vector<std::string> expected(all.begin(), all.begin() + static_cast<long>(before));
        for (std::string& line : matching(lines_from(bytes.substr(0, cut), stood))) {
          expected.push_back(std::move(line));
        }
        ASSERT_EQ(got, expected);
      }
    }
  }
}

// The threads of this process, by their ids.
std::vector<std::string> Threads() {
  std::vector<std::string> ids;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return ids;
}

// The blocked-signal mask of one thread of this process.
std::uint64_t BlockedSignals(const std::string& thread) {
  std::ifstream status("/proc/self/task/" + thread + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

TEST(GazetteerReader, WorkersReadAheadBoundedlyAndBlockTheSignals) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "Ort " + std::to_string(i) + "\r\n";
  MemorySource source(bytes, true);
  const Matcher matcher("ort");
  constexpr std::size_t kBuffers = 3;
  const auto reader = Parallel(source, matcher, {4, 32, 8, kBuffers});
  ASSERT_TRUE(reader->NextMatch(matcher));
  // However long the reader now waits, the workers have read at most the parts that fill
  // the buffers (each part in at most three reads), not the whole file.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_LE(source.positional_reads.load(), static_cast<int>(3 * (kBuffers + 1)));

  // The scan threads (kept from earlier scans too) are all threads but the main one, which
  // is the fourth thread of the scan.
  std::vector<std::string> workers;
  for (const std::string& thread : Threads()) {
    if (thread != std::to_string(::getpid())) workers.push_back(thread);
  }
  EXPECT_GE(workers.size(), 3u);
  auto bit = [](int signal) { return std::uint64_t{1} << (signal - 1); };
  for (const std::string& worker : workers) {
    const std::uint64_t blocked = BlockedSignals(worker);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT, SIGPIPE}) {
      EXPECT_NE(blocked & bit(signal), 0u) << "signal " << signal << " on " << worker;
    }
    // Faults must stay deliverable where they happen.
    EXPECT_EQ(blocked & bit(SIGSEGV), 0u);
  }
  // The rest of the file still reads to its end.
  int matches = 1;
  while (reader->NextMatch(matcher)) ++matches;
  EXPECT_EQ(matches, 3000);
}

TEST(GazetteerReader, ThreadsOnlyForSourcesReadByPlaceAndWhenAsked) {
  const std::string bytes = "Bonn\r\nbonn\r\n";
  const Matcher matcher("bonn");
  const struct {
    bool positional;
    unsigned threads;
    bool parallel;
    bool tells_size_0 = false;  // a file of /proc: size 0, yet it holds lines
  } cases[] = {{true, 4, true},
               {false, 4, false},
               {true, 1, false},
               {true, 0, false},
               {true, 4, false, true}};
  for (const auto& c : cases) {
    MemorySource source(bytes, c.positional);
    if (c.tells_size_0) source.TellSize(0);
    ScanOptions options;
    options.threads = c.threads;
    const auto reader = MakeGazetteerReader(source, matcher, options);
    EXPECT_EQ(reader->parallel(), c.parallel) << c.positional << " " << c.threads;
    EXPECT_EQ(reader->NextMatch(matcher), "Bonn");
    EXPECT_EQ(reader->NextMatch(matcher), "bonn");
    EXPECT_EQ(reader->NextMatch(matcher), std::nullopt);
  }
}

}  // namespace
}  // namespace mirelka::scan
