// Coordinates in whole minutes and the 74-byte place line.
#include "tools/gazetteer/coordinates.hpp"

#include <gtest/gtest.h>

namespace mirelka::gazetteer {
namespace {

struct AngleCase {
  double degrees;
  const char* latitude;
  const char* longitude;
};

TEST(Coordinates, RoundToWholeMinutesWithHemisphere) {
  // The degree sign is 0xF8 in code page 437.
  const AngleCase cases[] = {
      {50.73438,
       "50\xF8"
       "44' N",
       " 50\xF8"
       "44' E"},
      {-33.86785,
       "33\xF8"
       "52' S",
       " 33\xF8"
       "52' W"},
      {7.09549,
       " 7\xF8"
       "06' N",
       "  7\xF8"
       "06' E"},
      {-3.00742,
       " 3\xF8"
       "00' S",
       "  3\xF8"
       "00' W"},
      {-122.41942,
       "122\xF8"
       "25' S",
       "122\xF8"
       "25' W"},
      // 59.99 minutes round up to the next degree; 59.49 stay.
      {50.99983,
       "51\xF8"
       "00' N",
       " 51\xF8"
       "00' E"},
      {-9.9999,
       "10\xF8"
       "00' S",
       " 10\xF8"
       "00' W"},
      {50.99150,
       "50\xF8"
       "59' N",
       " 50\xF8"
       "59' E"},
      // Half a minute rounds away from zero on either side.
      {0.125,
       " 0\xF8"
       "08' N",
       "  0\xF8"
       "08' E"},
      {-0.125,
       " 0\xF8"
       "08' S",
       "  0\xF8"
       "08' W"},
      // Nothing left after rounding: no southern or western zero.
      {-0.004,
       " 0\xF8"
       "00' N",
       "  0\xF8"
       "00' E"},
      {-0.0,
       " 0\xF8"
       "00' N",
       "  0\xF8"
       "00' E"},
      {90,
       "90\xF8"
       "00' N",
       " 90\xF8"
       "00' E"},
      {-180,
       "180\xF8"
       "00' S",
       "180\xF8"
       "00' W"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLatitude(c.degrees), c.latitude) << c.degrees;
    EXPECT_EQ(FormatLongitude(c.degrees), c.longitude) << c.degrees;
  }
}

TEST(Coordinates, NameFillsItsFieldAndLongNamesKeepOneBlank) {
  EXPECT_EQ(FormatPlaceLine("Bonn", 50.73438, 7.09549),
            "Bonn                                    50\xF8"
            "44' N   7\xF8"
            "06' E");
  const std::string coordinates =
      " 1\xF8"
      "00' N   1\xF8"
      "00' E";
  EXPECT_EQ(FormatPlaceLine(std::string(39, 'a'), 1, 1), std::string(39, 'a') + " " + coordinates);
  EXPECT_EQ(FormatPlaceLine(std::string(40, 'a'), 1, 1), std::string(40, 'a') + " " + coordinates);
  // 55 characters make the longest line that fits 74 bytes; one more does not.
  const auto longest = FormatPlaceLine(std::string(55, 'a'), -89.99, -179.99);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), kMaxPlaceLineBytes);
  EXPECT_FALSE(FormatPlaceLine(std::string(56, 'a'), 1, 1));
}

}  // namespace
}  // namespace mirelka::gazetteer
