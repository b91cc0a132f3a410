// Lines from a stream: line ends, the last line, lines over the limit.
#include "tools/gazetteer/line_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"
#include "tools/gazetteer/failure.hpp"

namespace mirelka::gazetteer {
namespace {

struct Read {
  std::vector<std::string> lines;  // "<too long>" for a line over the limit
  std::vector<std::uint64_t> numbers;
  std::uint64_t bytes = 0;
};

Read ReadAll(const std::string& content, std::size_t limit) {
  testing::ScratchDir dir;
  testing::WriteFile(dir / "in", content);
  LineReader reader(dir / "in", limit);
  Read read;
  InputLine line;
  while (reader.Next(line)) {
    read.lines.push_back(line.too_long ? "<too long>" : std::string(line.text));
    read.numbers.push_back(line.number);
  }
  read.bytes = reader.bytes_read();
  return read;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEnds) {
  const struct {
    std::string content;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},        // the last line needs no line end
      {"a\r\nb\r", {"a", "b"}},    // nor its LF after a CR
      {"\n\na\n", {"", "", "a"}},  // empty lines are lines
      {"a\rb\n", {"a\rb"}},        // a CR inside a line is the line's
      {"a\r\r\n", {"a\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.content, 100).lines, c.lines) << c.content;
}

TEST(LineReader, LinesOverTheLimitAreSkippedAndTheRestGoesOn) {
  // Limits below and above the reader's block, so that long lines end inside a block,
  // at its end and several blocks on.
  for (const std::size_t limit : {std::size_t{10}, std::size_t{3} << 20}) {
    const std::string fits(limit, 'x');
    const std::string over(limit + 1, 'y');
    const std::string far_over(3 * limit + (std::size_t{5} << 20), 'z');
    const Read read = ReadAll(fits + "\r\n" + over + "\n" + far_over + "\nlast\n" + over, limit);
    EXPECT_EQ(read.lines, (Lines{fits, "<too long>", "<too long>", "last", "<too long>"})) << limit;
    EXPECT_EQ(read.numbers, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  }
}

TEST(LineReader, CountsBytesAndReportsWhatCannotBeRead) {
  EXPECT_EQ(ReadAll("", 10).bytes, 0u);
  EXPECT_EQ(ReadAll("ab\ncd", 10).bytes, 5u);
  testing::ScratchDir dir;
  try {
    LineReader missing(dir / "missing", 10);
    ADD_FAILURE() << "opened a missing file";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "cannot open " + (dir / "missing") + ": No such file or directory");
  }
  // Found when the first bytes are read (to tell a zip), whether opening or reading.
  EXPECT_THROW(
      {
        LineReader directory(dir.path(), 10);
        InputLine line;
        directory.Next(line);
      },
      Failure);
}

}  // namespace
}  // namespace mirelka::gazetteer
