// Tests of the failure catalogue: which reason a failure is given, with the gazetteer
// format's facts filled in.
#include "failure/catalogue.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace mirelka::failure {
namespace {

TEST(FailureReason, ASitesOwnReasonComesBeforeItsNumbers) {
  const struct {
    Failure failure;
    const char* reason;
  } cases[] = {
      {{kTooLong, site::kSearchTextTooLong}, "the search text is longer than 8174 bytes"},
      {{kTooLong, site::kLineTooLong}, "a line of GEO.### is longer than 8174 bytes"},
      {{kTooLong, site::kMoveCursor}, "a text longer than 8174 bytes"},
      {{72, site::kWritePlainOutput}, "standard output cannot be written"},
      {{72, site::kReadNextBlock}, "read fault in GEO.###"},
      {{53, site::kOpenGazetteer}, "no GEO.### in the current directory"},
      {{kReadPastEnd, site::kReadAtEnd}, "read past the end of GEO.###"},
      {{kArgument, site::kSetColours}, "an argument out of range"},
      {{242, 0}, "out of memory"},
      {{99, site::kOpenGazetteer}, "the operation failed"},  // a number without a reason
      {{1, 0}, "the operation failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureReason(c.failure), c.reason) << c.failure.number << " " << c.failure.position;
  }
}

// Each entry is reachable (no second entry for the same number or site hides behind the
// first), and every text has its facts filled in.
TEST(FailureReason, EveryEntryIsReachableAndFilledIn) {
  std::set<std::pair<int, Position>> keys;
  for (const Reason& reason : kReasons) {
    EXPECT_TRUE((reason.number == 0) != (reason.position == 0)) << reason.text;
    EXPECT_TRUE(keys.insert({reason.number, reason.position}).second) << reason.text;
    const std::string text = FailureReason({reason.number, reason.position});
    EXPECT_EQ(text.find('{'), std::string::npos) << text;
    EXPECT_FALSE(text.empty());
  }
}

}  // namespace
}  // namespace mirelka::failure
