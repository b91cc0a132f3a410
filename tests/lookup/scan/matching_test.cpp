// Tests of case folding and the matcher.
#include "lookup/scan/matching.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/reference_reader.hpp"

namespace mirelka::scan {
namespace {

using namespace std::string_literals;

TEST(FoldCase, FoldsExactlyTheEightRows) {
  std::string expected(256, '\0');
  for (int i = 0; i < 256; ++i) expected[static_cast<std::size_t>(i)] = static_cast<char>(i);
  for (int c = 'a'; c <= 'z'; ++c)
    expected[static_cast<std::size_t>(c)] = static_cast<char>(c - 32);
  const struct {
    std::size_t small;
    char capital;
  } accented[] = {{0x84, '\x8E'}, {0x94, '\x99'}, {0x81, '\x9A'}, {0x82, '\x90'},
                  {0xA4, '\xA5'}, {0x86, '\x8F'}, {0x87, '\x80'}};
  for (const auto& row : accented) expected[row.small] = row.capital;

  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
  const std::string folded = FoldCase(all);
  for (std::size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(folded[i])),
              static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "byte " << i;
  }
  // Spot checks of letters that must stay: æ, ß, â, à, ÿ, ú.
  for (const char kept : {'\x91', '\xE1', '\x83', '\x85', '\x98', '\xA3'}) {
    EXPECT_EQ(FoldCase(std::string(1, kept)), std::string(1, kept));
  }
}

TEST(FoldCase, LeavesItsArgumentAndLength) {
  const std::string text = "m\x81nchen\0x"s;
  const std::string folded = FoldCase(text);
  EXPECT_EQ(folded, "M\x9ANCHEN\0X"s);
  EXPECT_EQ(text, "m\x81nchen\0x"s);
}

// Find gives the first place of the whole search text, from where it is asked to start.
TEST(Matcher, FindGivesTheFirstPlace) {
  const struct {
    const char* text;
    const char* search;
    std::size_t from;
    int place;  // -1: not found
  } cases[] = {
      {"ABCABC", "BC", 0, 1},   //
      {"ABCABC", "BC", 2, 4},   // from the start on
      {"ABCABC", "CA", 0, 2},   //
      {"AAB", "AB", 0, 1},      // a failed compare goes on after the place
      {"AB", "ABC", 0, -1},     // search text longer than the text
      {"XYZAB", "ABC", 0, -1},  // too few bytes left
      {"xyzabc", "ABC", 0, 3},  // each byte compared folded
  };
  for (const auto& c : cases) {
    const std::string_view text(c.text);
    const char* found = Matcher(c.search).Find(text.data() + c.from, text.data() + text.size());
    EXPECT_EQ(found == nullptr ? -1 : found - text.data(), c.place)
        << '"' << c.text << "\" \"" << c.search << "\" " << c.from;
  }
}

TEST(Matcher, CasesOfThePlaceNames) {
  const struct {
    std::string line;
    std::string search;
    bool matches;
  } cases[] = {
      {"Berlin 52.52 N 13.40 E", "berlin", true},
      {"BERLIN", "berlin", true},
      {"Ostberlin", "BERLIN", true},
      {"Berliner Ring", "berlin", true},
      {"B e r l i n", "berlin", false},
      {"M\x81nchen", "m\x81nchen", true},  // München
      {"M\x9ANCHEN", "m\x81nchen", true},  // MÜNCHEN
      {"Muenchen", "m\x81nchen", false},
      {"Stra\xE1"
       "e",
       "stra\xE1"
       "e",
       true},  // Straße
      {"STRA\xE1"
       "E",
       "stra\xE1"
       "e",
       true},  // STRAßE
      {"STRASSE",
       "stra\xE1"
       "e",
       false},
      {"\x92", "\x91", false},  // Æ is not æ
      {"\x91", "\x91", true},
      {"\xA0", "\xB5", false},    // á is no Á
      {"Bad Ems", "BAD ", true},  // a trailing blank takes part
      {"Kurort Bad", "BAD ", false},
      {"Ems", "Bad Ems", false},  // search text longer than the line
      {"", "A", false},           // an empty line never matches
      {"", "", false},
      {"x", "", true},
      {"a\tb", "A\tB", true},
      {"a\0b"s, "A\0B"s, true},
  };
  for (const auto& c : cases) {
    const Matcher matcher(c.search);
    EXPECT_EQ(matcher.Matches(c.line), c.matches) << c.line << " / " << c.search;
  }
}

// The matcher searches 32 and 16 places at a time: a match at every offset of lines of
// every length must be found, and a near miss must not; search texts longer than one or
// two steps probe far into each step.
TEST(Matcher, FindsAtEveryOffsetAcrossTheWideSteps) {
  for (const std::string search : {"q", "\xFF",
                                   "quakenbr\x81"
                                   "ck",
                                   "EE", "ee e",
                                   "quakenbr\x81"
                                   "ck bei osnabr\x81"
                                   "ck, niedersachsen"}) {
    const Matcher matcher(search);
    for (std::size_t length = search.size(); length <= 80; ++length) {
      for (std::size_t at = 0; at + search.size() <= length; ++at) {
        std::string line(length, 'e');
        for (std::size_t i = 0; i < search.size(); ++i) {
          line[at + i] = search[i] == ' ' ? ' ' : FoldCase(search.substr(i, 1))[0];
        }
        EXPECT_EQ(matcher.Matches(line), testing::ReferenceMatches(line, search))
            << search << " " << line;
        line[at] = 'x';
        EXPECT_EQ(matcher.Matches(line), testing::ReferenceMatches(line, search))
            << search << " " << line;
      }
    }
  }
}

TEST(Matcher, TellsWhichSearchTextsNoFileLineCanHold) {
  EXPECT_TRUE(Matcher("Bonn").CanMatchFileLine());
  EXPECT_TRUE(Matcher("").CanMatchFileLine());
  EXPECT_FALSE(Matcher("a\rb").CanMatchFileLine());
  EXPECT_FALSE(Matcher("\x1a").CanMatchFileLine());
}

}  // namespace
}  // namespace mirelka::scan
