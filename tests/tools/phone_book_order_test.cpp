// Phone-book order and the set of distinct lines.
#include "tools/gazetteer/phone_book_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"
#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/place_set.hpp"
#include "tools/gazetteer/transliteration.hpp"

namespace mirelka::gazetteer {
namespace {

std::string Line(const std::string& name, double latitude = 1) {
  return *FormatPlaceLine(name, latitude, 1);
}

std::string Cp437(const std::string& utf8) { return Cp437Converter().PlaceName(utf8)->bytes; }

// What a line holds after its name.
std::string Rest(const std::string& line, const std::string& name) {
  return line.substr(name.size());
}

int Compare(const std::string& a, const std::string& b) {
  const int order = ComparePhoneBook(a, Rest(Line(a), a), b, Rest(Line(b), b));
  // The prefixes never contradict the whole comparison.
  const std::uint64_t pa = PhoneBookPrefix(a);
  const std::uint64_t pb = PhoneBookPrefix(b);
  if (pa != pb) {
    EXPECT_EQ(pa < pb, order < 0) << a << " / " << b;
  }
  return order;
}

TEST(PhoneBookOrder, LettersAccentsAndCase) {
  // Each pair in order, first before second (names in code page 437).
  const std::pair<std::string, std::string> in_order[] = {
      {"Aachen", "Ägypten"},                         // Ä next to A, not after Z
      {"Ägypten", "Berlin"},      {"Bad", "Bäd"},    // the plain letter before the umlaut
      {"Mühlbach", "Muhlberg"},                      // otherwise equal letters decide first
      {"Strasse", "Straße"},                         // ß counts as ss, then goes after it
      {"Straße", "Strasser"},     {"Bonn", "bonn"},  // capitals before small letters
      {"Bad", "Bad Ems"},                            // a shorter name first
      {"Bad Ems", "Badem"},                          // the blank is a character like others
      {"Zürich", "Zwickau"},      {"Abcdefgh", "Abcdefghi"},  // equal over the first eight letters
      {"Äbcdefgha", "Abcdefghi"},  // the ninth decides, not the accent on the first
  };
  for (const auto& [utf8_a, utf8_b] : in_order) {
    const std::string a = Cp437(utf8_a);
    const std::string b = Cp437(utf8_b);
    EXPECT_LT(Compare(a, b), 0) << utf8_a << " / " << utf8_b;
    EXPECT_GT(Compare(b, a), 0) << utf8_b << " / " << utf8_a;
  }
  EXPECT_EQ(Compare("Bonn", "Bonn"), 0);
}

TEST(PhoneBookOrder, PlacesOfOneNameFromSouthToNorth) {
  const std::string south = Line("Neustadt", 9.5);
  const std::string north = Line("Neustadt", 50.2);
  EXPECT_LT(
      ComparePhoneBook("Neustadt", Rest(south, "Neustadt"), "Neustadt", Rest(north, "Neustadt")),
      0);
}

TEST(PhoneBookOrder, TheSampleIsInOrder) {
  const std::string sample = testing::ReadFile(MIRELKA_SOURCE_DIR "/sample/GEO.###");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < sample.size();) {
    const std::size_t end = sample.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(sample.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GT(lines.size(), 7000u);
  const auto name_of = [](const std::string& line) {
    std::string name = line.substr(0, line.size() - 18);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  };
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string a = name_of(lines[i - 1]);
    const std::string b = name_of(lines[i]);
    ASSERT_LT(ComparePhoneBook(a, Rest(lines[i - 1], a), b, Rest(lines[i], b)), 0)
        << lines[i - 1] << " / " << lines[i];
    ASSERT_LE(PhoneBookPrefix(a), PhoneBookPrefix(b)) << lines[i - 1] << " / " << lines[i];
  }
}

TEST(PlaceSet, KeepsEachLineOnceAndHandsThemOutSorted) {
  PlaceSet set;
  EXPECT_TRUE(set.Insert(Line("Zell"), 4));
  EXPECT_TRUE(set.Insert(Line("Aach"), 4));
  EXPECT_FALSE(set.Insert(Line("Zell"), 4));
  EXPECT_TRUE(set.Insert(Line("Zell", 2), 4));  // another place of the same name
  // Enough to grow the index several times and fill more than one block.
  for (int i = 0; i < 40000; ++i) {
    const std::string name = "Place " + std::to_string(i);
    EXPECT_TRUE(set.Insert(Line(name), name.size()));
    EXPECT_FALSE(set.Insert(Line(name), name.size()));
  }
  EXPECT_EQ(set.size(), 40003u);
  std::vector<std::string> out;
  set.ForEachSorted([&out](std::string_view line) { out.emplace_back(line); });
  ASSERT_EQ(out.size(), 40003u);
  EXPECT_EQ(out.front(), Line("Aach"));
  EXPECT_EQ(out[out.size() - 2], Line("Zell"));
  EXPECT_EQ(out.back(), Line("Zell", 2));
  EXPECT_EQ(out[1], Line("Place 0"));
  EXPECT_EQ(out[2], Line("Place 1"));
  EXPECT_EQ(out[3], Line("Place 10"));
}

}  // namespace
}  // namespace mirelka::gazetteer
