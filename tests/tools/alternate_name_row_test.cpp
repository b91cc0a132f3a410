// Alternate-names rows, language codes, and which name of a place is taken.
#include "tools/gazetteer/alternate_name_row.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirelka::gazetteer {
namespace {

// `reason` is one string reused by each call below. It is streamed into the failure messages here,
// and its text is compared only for the refused rows.
TEST(AlternateNameRow, SplitsRowsOfBothFormatsAndRefusesOthers) {
  std::string reason;
  // Ten columns: an id, geonameid, language, name, four flags (preferred, short, colloquial,
  // historic), then from and to, both empty here.
  const auto row = SplitAlternateNameRow("16\t2867714\tde\tMünchen\t1\t\t\t\t\t", reason);
  ASSERT_TRUE(row) << reason;
  EXPECT_EQ(row->geonameid, 2867714u);
  EXPECT_EQ(row->language, "de");
  EXPECT_EQ(row->name, "München");
  EXPECT_TRUE(row->preferred);
  EXPECT_FALSE(row->short_name || row->colloquial || row->historic);
  // The table of before 2018 has no from and to columns; "0" is as good as empty.
  const auto old = SplitAlternateNameRow("1\t5\ten\tOld\t0\t1\t0\t1", reason);
  // Eight columns are accepted as well. The flags 0, 1, 0, 1 must come out as short and historic
  // only, so "0" may not count as set just because the column is not empty.
  ASSERT_TRUE(old) << reason;
  EXPECT_TRUE(old->short_name && old->historic);
  EXPECT_FALSE(old->preferred || old->colloquial);

  // Nine columns fit neither format, and the reason then asks for 10. 4294967296 is 2^32, one more
  // than 32 bits hold, so it must be refused and not wrapped round to 0.
  const struct {
    const char* row;
    const char* reason;
  } bad[] = {
      {"1\t2\tde\tName\t1\t\t\t\t", "9 tab-separated columns, not 10"},
      {"just one", "1 tab-separated column, not 10"},
      {"1\tx\tde\tName\t\t\t\t\t\t", "geonameid is not a whole number"},
      {"1\t\tde\tName\t\t\t\t\t\t", "geonameid is not a whole number"},
      {"1\t4294967296\tde\tName\t\t\t\t\t\t", "geonameid is not a whole number"},
      {"1\t2\tde\tName\tyes\t\t\t\t\t", "isPreferredName is not 1, 0 or empty"},
      {"1\t2\tde\tName\t\t\t\t2\t\t", "isHistoric is not 1, 0 or empty"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(SplitAlternateNameRow(c.row, reason)) << c.row;
    EXPECT_EQ(reason, c.reason) << c.row;
  }
}

TEST(AlternateNameRow, LanguageCodes) {
  for (const char* fine : {"de", "DE", "gsw", "zh-CN", "zh-Hant", "en_GB"}) {
    EXPECT_FALSE(LanguageCodeProblem(fine)) << fine;
  }
  // "fr_1793" is built much like the accepted "en_GB", and "link" has only letters, so these need
  // a reason of their own, apart from that for malformed codes. "IATA" shows that case does not
  // matter.
  for (const char* pseudo :
       {"post", "link", "iata", "icao", "faac", "abbr", "wkdt", "unlc", "fr_1793", "IATA"}) {
    const auto problem = LanguageCodeProblem(pseudo);
    ASSERT_TRUE(problem) << pseudo;
    EXPECT_NE(problem->find("not a language"), std::string::npos) << *problem;
  }
  for (const char* bad : {"", "d", "deut", "de-", "de--CH", "1e", "de CH", "de-Nordostschweiz"}) {
    const auto problem = LanguageCodeProblem(bad);
    ASSERT_TRUE(problem) << bad;
    EXPECT_NE(problem->find("takes a language code"), std::string::npos) << *problem;
  }
  // The whole code is compared, ignoring case. A regional code is not taken for its base language:
  // "de-CH" does not answer a request for "de".
  EXPECT_TRUE(IsLanguage("de", "de"));
  EXPECT_TRUE(IsLanguage("DE", "de"));
  EXPECT_TRUE(IsLanguage("zh-cn", "zh-CN"));
  EXPECT_FALSE(IsLanguage("de-CH", "de"));
  EXPECT_FALSE(IsLanguage("gsw", "de"));
  EXPECT_FALSE(IsLanguage("", "de"));
}

TEST(AlternateNameRow, PreferredBeforeOthersFullBeforeShortNeverColloquialOrHistoric) {
  // A lower rank is the better name, and no rank at all means that the name is never taken.
  const auto rank = [](bool preferred, bool short_name, bool colloquial = false,
                       bool historic = false) {
    AlternateNameRow row;
    row.preferred = preferred;
    row.short_name = short_name;
    row.colloquial = colloquial;
    row.historic = historic;
    return NameRank(row);
  };
  // These three comparisons chain into one order: preferred full, preferred short, other full,
  // other short. A preferred short name thus still beats a full name that is not preferred.
  EXPECT_LT(*rank(true, false), *rank(true, true));
  EXPECT_LT(*rank(true, true), *rank(false, false));
  EXPECT_LT(*rank(false, false), *rank(false, true));
  EXPECT_FALSE(rank(false, false, true));
  EXPECT_FALSE(rank(false, false, false, true));
  EXPECT_FALSE(rank(true, false, false, true));  // a former official name
  EXPECT_FALSE(rank(true, false, true));
}

}  // namespace
}  // namespace mirelka::gazetteer
