// GeoNames rows to place lines: the name and its fall-back, the filters, bad rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/tools/tools_fixtures.hpp"
#include "tools/gazetteer/geonames_conversion.hpp"
#include "tools/gazetteer/geonames_row.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::GeonamesLine;
using Kind = RowOutcome::Kind;

// Checks how one GeoNames row becomes a line of fixed columns, or an outcome that says why not. A
// RowConverter is built from a GeonamesFilter, and its Convert returns a RowOutcome whose kind
// tells whether to look at the line or the reason. Rows are kBonnRow or come from GeonamesLine,
// which is given just the fields a case is about. The last two tests call the number parsers
// directly.
TEST(GeonamesRow, TheBonnRowGivesTheSamplesLine) {
  RowConverter converter({});
  const RowOutcome outcome = converter.Convert(testing::kBonnRow);
  ASSERT_EQ(outcome.kind, Kind::kPlace) << outcome.reason;
  // The name is padded to 40 bytes, 18 bytes of coordinates follow, and there is no line end. The
  // literals are cut after \xF8 because a hex escape takes in every hex digit behind it, here the
  // 44.
  EXPECT_EQ(outcome.line,
            "Bonn                                    50\xF8"
            "44' N   7\xF8"
            "06' E");
  EXPECT_EQ(outcome.name_length, 4u);
  EXPECT_FALSE(outcome.transliterated);
  EXPECT_FALSE(outcome.from_ascii_name);
}

TEST(GeonamesRow, NameTransliteratedOrTakenFromAsciiname) {
  RowConverter converter({});
  const RowOutcome lodz = converter.Convert(GeonamesLine({.name = "Łódź", .ascii = "Lodz"}));
  ASSERT_EQ(lodz.kind, Kind::kPlace);
  // The \xA2 proves that the name column was used: ó has a byte in code page 437, while Ł and ź
  // become plain letters. The asciiname would have given "Lodz".
  EXPECT_TRUE(
      lodz.line.starts_with("L\xA2"
                            "dz "));
  EXPECT_TRUE(lodz.transliterated);

  const RowOutcome beijing = converter.Convert(GeonamesLine({.name = "北京", .ascii = "Beijing"}));
  ASSERT_EQ(beijing.kind, Kind::kPlace);
  EXPECT_TRUE(beijing.line.starts_with("Beijing "));
  EXPECT_TRUE(beijing.from_ascii_name);
  EXPECT_FALSE(beijing.transliterated);

  const RowOutcome empty = converter.Convert(GeonamesLine({.name = "", .ascii = "Nowhere"}));
  EXPECT_TRUE(empty.from_ascii_name);

  EXPECT_EQ(converter.Convert(GeonamesLine({.name = "北京", .ascii = ""})).kind, Kind::kNoName);
  // 56 bytes, one space and 18 bytes of coordinates make 75, one over the limit of 74.
  EXPECT_EQ(converter.Convert(GeonamesLine({.name = std::string(56, 'a')})).kind,
            Kind::kLineTooLong);
}

TEST(GeonamesRow, Filters) {
  GeonamesFilter filter;
  filter.countries = {"DE", "AT"};
  filter.classes.push_back('P');  // as the command line fills it
  // The bound is inclusive: 1000 is kept, 999 is filtered out. An empty or negative population is
  // a bad row, not a small one.
  filter.min_population = 1000;
  RowConverter converter(filter);
  const struct {
    testing::Place place;
    Kind kind;
  } cases[] = {
      {{.country = "DE", .feature_class = "P", .population = "1000"}, Kind::kPlace},
      {{.country = "AT", .feature_class = "P", .population = "250000"}, Kind::kPlace},
      {{.country = "CH", .feature_class = "P", .population = "250000"}, Kind::kFilteredOut},
      {{.country = "de", .feature_class = "P", .population = "250000"}, Kind::kFilteredOut},
      {{.country = "DE", .feature_class = "A", .population = "250000"}, Kind::kFilteredOut},
      {{.country = "DE", .feature_class = "", .population = "250000"}, Kind::kFilteredOut},
      {{.country = "DE", .feature_class = "P", .population = "999"}, Kind::kFilteredOut},
      {{.country = "DE", .feature_class = "P", .population = ""}, Kind::kBadRow},
      {{.country = "DE", .feature_class = "P", .population = "-5"}, Kind::kBadRow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(converter.Convert(GeonamesLine(c.place)).kind, c.kind)
        << c.place.country << " " << c.place.feature_class << " " << c.place.population;
  }
  // Without a population filter the column is not read.
  RowConverter unfiltered({});
  EXPECT_EQ(unfiltered.Convert(GeonamesLine({.population = "many"})).kind, Kind::kPlace);
}

TEST(GeonamesRow, BadRowsSayWhy) {
  RowConverter converter({});
  // An empty row still counts as one column. \xED\xA0\x80 encodes a surrogate, which UTF-8
  // forbids, and it stands in the alternate names, so columns that don't reach the line are
  // checked too. "1e2" would be 100, within range, but is refused for its notation.
  const struct {
    std::string row;
    const char* reason;
  } cases[] = {
      {"", "1 tab-separated column, not 19"},
      {testing::kBonnRow.substr(0, testing::kBonnRow.rfind('\t')), "18 tab-separated columns"},
      {std::string(testing::kBonnRow) + "\textra", "20 tab-separated columns"},
      {GeonamesLine({.name = "Bad\xC3"}), "invalid UTF-8"},
      {GeonamesLine({.alternate = "\xED\xA0\x80"}), "invalid UTF-8"},
      {GeonamesLine({.latitude = "90.5"}), "latitude \"90.5\" is not a number from -90 to 90"},
      {GeonamesLine({.latitude = "north"}), "latitude \"north\""},
      {GeonamesLine({.latitude = ""}), "latitude \"\""},
      {GeonamesLine({.latitude = "\x1B[2J"}), "latitude \"?[2J\""},  // no escape reaches stderr
      {GeonamesLine({.longitude = "-180.001"}), "longitude \"-180.001\" is not a number from"},
      {GeonamesLine({.longitude = "1e2"}), "longitude \"1e2\""},
  };
  for (const auto& c : cases) {
    const RowOutcome outcome = converter.Convert(c.row);
    EXPECT_EQ(outcome.kind, Kind::kBadRow) << c.row;
    EXPECT_TRUE(outcome.reason.starts_with(c.reason)) << outcome.reason;
  }
}

TEST(GeonamesRow, Decimals) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"50.73438", 50.73438}, {"-3.00742", -3.00742}, {"+7", 7.0},           {"0", 0.0},
      {"", std::nullopt},     {"-", std::nullopt},    {"1.", std::nullopt},  {".5", std::nullopt},
      {" 1", std::nullopt},   {"1 ", std::nullopt},   {"nan", std::nullopt}, {"inf", std::nullopt},
      {"1e5", std::nullopt},  {"0x1A", std::nullopt}, {"1,5", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseDecimal(text), value) << text;
  // The first number is 2^64 - 1, the largest that fits in 64 bits; one more must be refused, not
  // wrap to 0. A plus sign is refused too, though ParseDecimal takes "+7".
  EXPECT_EQ(ParseWholeNumber("18446744073709551615"), 18446744073709551615u);
  EXPECT_FALSE(ParseWholeNumber("18446744073709551616"));
  EXPECT_FALSE(ParseWholeNumber("+1"));
}

// The parser is our own (from_chars for double is not in every standard library): up to 15
// digits it must give the nearest double exactly, as the C library's strtod does (the
// tests run in the C locale); longer numbers within a few units of the last place.
TEST(GeonamesRow, DecimalsAsTheCLibraryReadsThem) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<long> micro(-180'000'000, 180'000'000);
  std::uniform_int_distribution<int> places(0, 9);
  for (int n = 0; n < 20000; ++n) {
    const int k = places(random);
    char text[40];
    // Gives degrees from -180 to 180 with up to nine decimals, so at most 12 digits, within the 15
    // for which equality with strtod is required.
    std::snprintf(text, sizeof text, "%.*f", k, static_cast<double>(micro(random)) / 1e6);
    EXPECT_EQ(ParseDecimal(text), std::strtod(text, nullptr)) << text;
  }
  for (const char* text : {"0.000000000000000000000000000012345", "+00000000000000000042.5",
                           "123456789012345678901234567890.123456789", "1.7976931348623157",
                           "89.99999999999999999999", "-0.0", "0.1", "1000000000000000000000000"}) {
    const double expected = std::strtod(text, nullptr);
    ASSERT_TRUE(ParseDecimal(text)) << text;
    // The tolerance is relative, a few units of the last place. For "-0.0" it is 0, so the result
    // must be exactly zero.
    EXPECT_NEAR(*ParseDecimal(text), expected, std::fabs(expected) * 1e-15) << text;
    // -0.0 equals 0.0 in a comparison, so a lost sign shows only here.
    EXPECT_EQ(std::signbit(*ParseDecimal(text)), std::signbit(expected)) << text;
  }
}

}  // namespace
}  // namespace mirelka::gazetteer
