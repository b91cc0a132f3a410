// Tests of the gazetteer reader: line ends, the data end, long lines, block sizes.
#include "lookup/gazetteer_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "lookup/failure_sites.hpp"
#include "tests/support/memory_source.hpp"

namespace mirelka::lookup {
namespace {

using namespace std::string_literals;

using testing::MemorySource;

// What one pass over a file gave, or should give. Lines gathered before a failure stay in it, so a
// case can demand both the good lines and the failure after them. On a normal end both numbers
// keep their 0.
struct Outcome {
  std::vector<std::string> lines;
  int failure = 0;                  // 0: the data ended normally
  std::uint64_t failure_place = 0;  // the reader's position at the failure

  // Compares lines, failure number and position together, so a failure reported at the wrong place
  // fails the case too.
  bool operator==(const Outcome&) const = default;
};

// googletest prints mismatches through this. Lines over 20 characters are cut and followed by
// their length, which keeps the cases with 8174 bytes readable.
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

// Reads line by line until AtEnd, copying each line into the outcome. On a failure the position is
// asked for afterwards; the cases expect the offset where the failing line starts, not where the
// limit was passed.
Outcome ReadAll(const std::string& bytes, std::size_t block_size) {
  MemorySource source(bytes);
  GazetteerReader reader(source, block_size);
  Outcome outcome;
  try {
    while (!reader.AtEnd()) outcome.lines.emplace_back(reader.ReadLine());
  } catch (const Failure& failure) {
    outcome.failure = failure.number;
    outcome.failure_place = reader.Position();
  }
  return outcome;
}

// The same pass through NextMatch, which yields nullopt when no further line matches. An empty
// line that matches is still a value and does not stop the loop.
Outcome MatchAll(const std::string& bytes, std::size_t block_size, const std::string& search) {
  MemorySource source(bytes);
  GazetteerReader reader(source, block_size);
  const Matcher matcher(search);
  Outcome outcome;
  try {
    while (const auto line = reader.NextMatch(matcher)) outcome.lines.emplace_back(*line);
    // Running out of matches must mean that the data is used up, not merely that the scan paused.
    EXPECT_TRUE(reader.AtEnd());
  } catch (const Failure& failure) {
    outcome.failure = failure.number;
    outcome.failure_place = reader.Position();
  }
  return outcome;
}

// A file whose CR+LF after the first line is split between the bytes `block - 1` and
// `block`, with further lines behind it.
std::string CrLfSplitAt(std::size_t block) {
  std::string bytes;
  // Filler lines of 1001 bytes keep the run of 'a' at 1001 bytes or fewer, however large the
  // block. The loop leaves room for at least one 'a' and the CR.
  const std::string filler = std::string(999, 'f') + "\r\n";
  while (bytes.size() + filler.size() + 1 < block) bytes += filler;
  // With block 128 no filler fits: 127 'a's take bytes 0 to 126, the CR is byte 127 and the LF
  // byte 128, the first of the next block.
  bytes += std::string(block - 1 - bytes.size(), 'a') + "\r\nBonn\r\nbonn";
  return bytes;
}

// A plain model of the line rule, for working out expected lines: a CR ends a line and takes one
// directly following LF with it. It knows neither the mark nor the length limit, so its input must
// hold no 0x1A and no over-long line.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    const std::size_t cr = bytes.find('\r', from);
    // Without a further CR, cr is npos and substr takes the rest of the bytes as the last line.
    lines.push_back(bytes.substr(from, cr - from));
    if (cr == std::string::npos) break;
    // A CR as the last byte is fine here: compare may start at the very end, sees an empty string
    // and adds nothing.
    from = cr + 1 + (bytes.compare(cr + 1, 1, "\n") == 0 ? 1 : 0);
  }
  return lines;
}

// Exactly at the limit, and one byte over it. Neither holds "bonn", so a search for that must fail
// on the second without ever having listed it.
const std::string kLongest(kMaxLineLength, 'x');
const std::string kTooLong(kMaxLineLength + 1, 'x');

struct ReaderCase {
  const char* name;
  std::string bytes;
  // What ReadLine should give; the expectation for NextMatch is derived from it by dropping lines.
  Outcome expected;
};

std::vector<ReaderCase> ReaderCases() {
  // Expected values are lines, failure number, position; left out, the last two are 0. The
  // position counts all bytes before the failing line, line ends included: "Bonn" and "xx" with
  // their CR+LF put it at 6 + 4 = 10.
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
           // The 2 is for CR+LF. Over the 5000 lines this adds up to 48890, the offset at which
           // the over-long line starts.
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
// and tiny ones.
TEST(GazetteerReader, CasesFromRealBytes) {
  for (const auto& c : ReaderCases()) {
    // With blocks of one byte every CR+LF, mark and search text is split between reads; the result
    // must not depend on the block size.
    for (const std::size_t block :
         {kGazetteerBlockSize, std::size_t{128}, std::size_t{7}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      EXPECT_EQ(ReadAll(c.bytes, block), c.expected);
      for (const std::string search : {"bonn", "\x01zz", "", "\n\n", "\nk"}) {
        Outcome expected = c.expected;
        // Only the lines are filtered. Failure and position stay, because an over-long line must
        // stop the search even if no line before it matched.
        std::erase_if(expected.lines,
                      [&](const std::string& line) { return !LineMatches(line, search); });
        EXPECT_EQ(MatchAll(c.bytes, block, search), expected) << "search " << search;
      }
    }
  }
}

TEST(GazetteerReader, SearchTextsNoFileLineHoldsStillCheckEveryLine) {
  // CR and the mark end a line or the data and so are never part of a line. The raw bytes do
  // contain both texts, so a search over the unsplit block would wrongly find them.
  for (const std::string search : {"Bonn\r", "\x1a"}) {
    EXPECT_EQ(MatchAll("Bonn\r\nBonn\x1a", 128, search), Outcome{});
    EXPECT_EQ(MatchAll("Bonn\r\n" + kTooLong, 128, search), (Outcome{{}, 15, 6}));
  }
}

TEST(GazetteerReader, ReadLineAtTheEndIsFailure62) {
  // The three ways to be at the end: no bytes at all, after the last line end, and at a mark with
  // bytes behind it.
  for (const std::string bytes : {"", "Bonn\r\n",
                                  "Bonn\x1a"
                                  "Bonn"}) {
    MemorySource source(bytes);
    GazetteerReader reader(source);
    while (!reader.AtEnd()) reader.ReadLine();
    try {
      reader.ReadLine();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, 62);
      EXPECT_EQ(failure.position, site::kReadAtEnd);
    }
  }
}

TEST(GazetteerReader, ReadLineAndNextMatchTakeTurns) {
  // The flow reads one line itself whenever a page is full, then goes on matching.
  const std::string bytes = "Bonn\r\nx\r\nBonn 2\r\nBonn 3\r\ny\r\nBonn 4";
  for (const std::size_t block : {std::size_t{3}, std::size_t{128}}) {
    MemorySource source(bytes);
    GazetteerReader reader(source, block);
    const Matcher matcher("BONN");
    // Each call must go on right behind the line returned last. Had NextMatch run ahead to the
    // next match, the "x" expected below would be lost.
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn");
    EXPECT_EQ(reader.ReadLine(), "x");
    EXPECT_EQ(reader.ReadLine(), "Bonn 2");
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn 3");
    EXPECT_EQ(reader.NextMatch(matcher), "Bonn 4");
    EXPECT_TRUE(reader.AtEnd());
    // At the end NextMatch answers nullopt, where ReadLine would raise failure 62.
    EXPECT_EQ(reader.NextMatch(matcher), std::nullopt);
  }
}

TEST(GazetteerReader, ReadsNoBlockBeyondTheMarkAndCallsTheHookPerFurtherBlock) {
  // The mark is byte 306 (300 + 2 + 4), inside the third block of 128, bytes 256 to 383. Hence 3
  // reads and 384 bytes handed out of 1307; the hook runs for the second and third block only.
  const std::string bytes = std::string(300, 'a') + "\r\nBonn\x1a" + std::string(1000, 'z');
  MemorySource source(bytes);
  GazetteerReader reader(source, 128);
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
    if (done_) RaiseFailure(failure_, site::kReadNextBlock);
    done_ = true;
    // Bytes beyond the first buffer would never be delivered, so the test data has to fit into one
    // block.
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
    // Both complete lines must come out before the failure shows. The rest "bo" has no line end,
    // so reading it needs the next block, and that read fails.
    FailingSource source("Bonn\r\nKoeln\r\nbo", 72);
    GazetteerReader reader(source, 128);
    EXPECT_EQ(reader.ReadLine(), "Bonn");
    EXPECT_EQ(reader.ReadLine(), "Koeln");
    EXPECT_FALSE(reader.AtEnd());
    EXPECT_THROW(reader.ReadLine(), Failure);
  }
  {
    // A CR as the last byte read: the line is complete only once the next byte is known.
    FailingSource source("Bonn\r", 71);
    GazetteerReader reader(source, 128);
    try {
      reader.ReadLine();
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, 71);
      EXPECT_EQ(failure.position, site::kReadNextBlock);
    }
  }
  {
    FailingSource source("Bonn\r\nKoeln\r\nbo", 57);
    GazetteerReader reader(source, 128);
    const Matcher matcher("KOELN");
    // The match lies wholly in the first block and is returned; the failure waits for the call
    // that has to read on.
    EXPECT_EQ(reader.NextMatch(matcher), "Koeln");
    EXPECT_THROW(reader.NextMatch(matcher), Failure);
  }
}

}  // namespace
}  // namespace mirelka::lookup
