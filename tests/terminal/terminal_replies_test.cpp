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
  replies.Feed("\x1b[1;5D\x1b[3~\x1b\x1bP\x1b[1;5", passed);
  EXPECT_EQ(passed, "\x1b[1;5D\x1b[3~\x1b\x1bP");  // ESC P is Alt+P without its string end
  EXPECT_TRUE(replies.Holding());
  replies.Release(passed);
  EXPECT_EQ(passed, "\x1b[1;5D\x1b[3~\x1b\x1bP\x1b[1;5");
  EXPECT_FALSE(replies.PositionSeen());
  EXPECT_FALSE(replies.CursorVisible().has_value());
  EXPECT_FALSE(replies.Done());
}

// The answers about 24-bit colour, as terminals give them, each among keys and closed by
// the device attributes, after which every byte passes.
TEST(StartupReplies, DirectColourAnswersAndTheDeviceAttributesClose) {
  const struct {
    const char* name;
    std::string answers;
    bool direct;
  } cases[] = {
      {"xterm's status report", "\x1bP1$r0;48:2::1:2:3m\x1b\\", true},
      {"semicolon form", "\x1bP1$r48;2;1;2;3m\x1b\\", true},
      {"colour changed (a 256-colour terminal)", "\x1bP1$r0;48;5;16m\x1b\\", false},
      {"status unknown", "\x1bP0$r\x1b\\", false},
      {"XTGETTCAP RGB", "\x1bP1+r524742=382F382F38\x1b\\", true},
      {"XTGETTCAP Tc, lower case", "\x1bP1+r5463\x1b\\", true},
      {"XTGETTCAP unknown", "\x1bP0+r524742\x1b\\", false},
      {"another capability", "\x1bP1+r636F6C6F7273=323536\x1b\\", false},
      {"no answer but the attributes", "", false},
  };
  for (const auto& c : cases) {
    StartupReplies replies;
    std::string passed;
    const std::string bytes = "a\x1b[?25;1$y" + c.answers + "b\x1b[3;4R\x1b[?62;22c" + "\x1b[5;6R";
    for (const char ch : bytes) replies.Feed(std::string_view(&ch, 1), passed);
    EXPECT_EQ(passed, "ab\x1b[5;6R") << c.name;
    EXPECT_EQ(replies.DirectColour(), c.direct) << c.name;
    EXPECT_TRUE(replies.Done()) << c.name;
    EXPECT_EQ(replies.Row(), 3) << c.name;
    EXPECT_EQ(replies.CursorVisible(), true) << c.name;
  }
  // A runaway string is dropped, not typed.
  StartupReplies replies;
  std::string passed;
  replies.Feed("\x1bP" + std::string(1000, 'x') + "\x1b\\q", passed);
  EXPECT_EQ(passed.substr(passed.size() - 1), "q");
  EXPECT_EQ(passed.find("xxxx"), std::string::npos);
}

}  // namespace
}  // namespace mirelka::terminal
