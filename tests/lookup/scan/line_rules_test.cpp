// Tests of the line rules at the edges the readers meet only now and then: a CR as the last
// byte known, the LF after a CR against a lone LF, lines of exactly the longest length and
// one byte more, line starts behind a CR+LF.
#include "lookup/scan/line_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirelka::scan::lines {
namespace {

using namespace std::string_literals;

// The next line's start after a CR, and whether its line end is settled, with only the
// bytes before `end` known.
TEST(LineRules, AfterALineEndWithTheBytesKnown) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t cr;
    std::size_t end;
    bool data_ended;
    std::size_t after;
    bool settled;
  } cases[] = {
      {"CR+LF", "a\r\nb", 1, 4, false, 3, true},
      {"CR and a byte", "a\rb", 1, 3, false, 2, true},
      {"CR CR+LF: the second CR ends a line of its own", "a\r\r\n", 1, 4, false, 2, true},
      {"CR+LF+LF: the second LF is the next line's", "a\r\n\nb", 1, 5, false, 3, true},
      {"CR as the last byte known, LF behind it", "a\r\n", 1, 2, false, 2, false},
      {"CR as the last byte known at the data end", "a\r", 1, 2, true, 2, true},
      {"CR+LF as the last bytes known", "a\r\n", 1, 3, false, 3, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(After(c.bytes.data(), c.cr, c.end), c.after) << c.name;
    EXPECT_EQ(EndSettled(c.cr, c.end, c.data_ended), c.settled) << c.name;
  }
}

// Only the LF right after a CR belongs to a line end; a byte before the line start is not
// looked at.
TEST(LineRules, OnlyTheLfAfterACrIsInALineEnd) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t line;
    std::size_t at;
    bool in_line_end;
  } cases[] = {
      {"LF after CR", "a\r\nb", 0, 2, true},
      {"lone LF", "a\nb", 0, 1, false},
      {"LF after the LF of a CR+LF", "a\r\n\nb", 0, 3, false},
      {"CR itself", "a\r\nb", 0, 1, false},
      {"LF at the line start", "a\r\nb", 2, 2, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InLineEnd(c.bytes.data(), c.line, c.at), c.in_line_end) << c.name;
  }
}

TEST(LineRules, StartOfSkipsTheWholeLineEnd) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t from;
    std::size_t at;
    std::size_t end;
    std::size_t start;
  } cases[] = {
      {"behind CR+LF", "ab\r\ncd", 0, 5, 6, 4},
      {"first byte behind CR+LF", "ab\r\ncd", 0, 4, 6, 4},
      {"a second LF starts the line", "ab\r\n\ncd", 0, 6, 7, 4},
      {"behind CR CR+LF", "a\r\r\nb", 0, 4, 5, 4},
      {"behind a bare CR", "ab\rcd", 0, 4, 5, 3},
      {"lone LF is in the line", "ab\ncd", 0, 4, 5, 0},
      {"no CR from the line start on", "ab\rcd", 3, 4, 5, 3},
      {"CR as the last byte known", "ab\r", 0, 3, 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StartOf(c.bytes.data(), c.from, c.at, c.end), c.start) << c.name;
  }
}

TEST(LineRules, FirstTooLongAtTheLongestLength) {
  const std::string longest(kMaxLength, 'x');
  const std::string one_more(kMaxLength + 1, 'x');
  const struct {
    const char* name;
    std::string bytes;
    std::size_t first_too_long;
  } cases[] = {
      {"longest line, CR+LF", longest + "\r\n", kNone},
      {"one byte more, CR+LF", one_more + "\r\n", 0},
      {"longest last line without a line end", longest, kNone},
      {"one byte more without a line end", one_more, 0},
      {"longest line behind a short one", "a\r\n" + longest + "\r\n", kNone},
      {"over-long line behind a short one", "a\r\n" + one_more + "\r", 3},
      // The CR is the last byte of the first window, its LF the first byte after it.
      {"over-long line behind the longest", longest + "\r\n" + one_more + "\r", kMaxLength + 2},
      {"LFs are line bytes", std::string(kMaxLength + 1, '\n'), 0},
      {"only the first LF after the CR is the line end's",
       "\r" + std::string(kMaxLength + 1, '\n') + "\r", kNone},
      {"and one LF more is over-long", "\r" + std::string(kMaxLength + 2, '\n') + "\r", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstTooLong(c.bytes.data(), 0, c.bytes.size()), c.first_too_long) << c.name;
  }
  // The lines up to a line start only: the over-long line behind it is not looked at.
  const std::string bytes = "a\r" + one_more;
  EXPECT_EQ(FirstTooLong(bytes.data(), 0, 2), kNone);
}

TEST(LineRules, LineAtWithTheBytesKnown) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t start;
    Line line;
  } cases[] = {
      {"CR+LF", "ab\r\ncd", 0, {2, 4, true}},
      {"CR as the last byte known", "ab\r", 0, {2, 3, true}},
      {"no line end known", "ab\ncd", 0, {5, 5, false}},
      {"empty line", "ab\r\r\n", 3, {3, 5, true}},
      {"nothing known from the start", "ab", 2, {2, 2, false}},
  };
  for (const auto& c : cases) {
    const Line line = LineAt(c.bytes.data(), c.start, c.bytes.size());
    EXPECT_EQ(line.end, c.line.end) << c.name;
    EXPECT_EQ(line.next, c.line.next) << c.name;
    EXPECT_EQ(line.ended, c.line.ended) << c.name;
  }
}

// A search text that no line can hold matches nothing: the readers then only check the
// lines.
TEST(LineRules, WhatCanStandInALine) {
  const struct {
    std::string text;
    bool can;
  } cases[] = {
      {"", true},
      {"Bonn", true},
      {std::string(kMaxLength, 'x'), true},
      {std::string(kMaxLength + 1, 'x'), false},
      {"a\rb", false},
      {"a\nb", true},  // a lone LF is a line's byte
      {"a\x1a"
       "b",
       false},
      {"a\0b"s, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanStandInLine(c.text), c.can) << c.text.size() << " bytes";
  }
}

// The searches look only within [from, to): the byte at `to` is not theirs.
TEST(LineRules, FindsWithinTheRange) {
  const std::string bytes = "\ra\x1a\rb\x1a";
  const char* data = bytes.data();
  EXPECT_EQ(FindEnd(data, 0, 6), 0u);
  EXPECT_EQ(FindEnd(data, 1, 6), 3u);
  EXPECT_EQ(FindEnd(data, 1, 3), kNone);
  EXPECT_EQ(FindEnd(data, 3, 3), kNone);
  EXPECT_EQ(FindLastEnd(data, 0, 6), 3u);
  EXPECT_EQ(FindLastEnd(data, 0, 3), 0u);
  EXPECT_EQ(FindLastEnd(data, 1, 3), kNone);
  EXPECT_EQ(FindEndOfData(data, 0, 6), 2u);
  EXPECT_EQ(FindEndOfData(data, 3, 6), 5u);
  EXPECT_EQ(FindEndOfData(data, 3, 5), kNone);
  EXPECT_EQ(FindEndOfData(data, 0, 0), kNone);
}

}  // namespace
}  // namespace mirelka::scan::lines
