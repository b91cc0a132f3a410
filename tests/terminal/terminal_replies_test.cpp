// Tests of the start-up replies: the terminal's answers taken out of the bytes it sends,
// typed keys passed on in order.
#include "terminal/terminal_replies.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirelka::terminal {
namespace {

TEST(StartupReplies, AnswersAreTakenOutAndTypedKeysPassInOrder) {
  StartupReplies replies;
  std::string passed;
  const std::string bytes =
      "ab\x1b[A\x1b[?25;2$y"
      "c\x1b[12;34R"
      "d\x1b[5;6R";
  for (const char c : bytes) replies.Feed(std::string_view(&c, 1), passed);
  EXPECT_EQ(passed,
            "ab\x1b[Ac"
            "d\x1b[5;6R");  // after the position, nothing is taken
  EXPECT_TRUE(replies.PositionSeen());
  EXPECT_EQ(replies.Row(), 12);
  EXPECT_EQ(replies.Column(), 34);
  EXPECT_EQ(replies.CursorVisible(), false);
}

TEST(StartupReplies, KeysThatLookLikeAnAnswerBeginArePassed) {
  StartupReplies replies;
  std::string passed;
  replies.Feed("\x1b[1;5D\x1b[3~\x1b\x1b[?1;2c\x1b[1;5", passed);
  EXPECT_EQ(passed, "\x1b[1;5D\x1b[3~\x1b\x1b[?1;2c");
  EXPECT_TRUE(replies.Holding());
  replies.Release(passed);
  EXPECT_EQ(passed, "\x1b[1;5D\x1b[3~\x1b\x1b[?1;2c\x1b[1;5");
  EXPECT_FALSE(replies.PositionSeen());
  EXPECT_FALSE(replies.CursorVisible().has_value());
}

}  // namespace
}  // namespace mirelka::terminal
