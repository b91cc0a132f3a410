// Tests of the replaying terminal the renderer's tests rely on: it must see the faults it is
// there to catch.
#include "tests/support/vt_replay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace mirelka::testing {
namespace {

TEST(VtReplay, NotesControlBytesBrokenTextAndScrolls) {
  VtReplay term;
  term.Feed(
      "a\x07"
      "b\r\n");
  EXPECT_EQ(term.StrayBytes().size(), 3u);
  VtReplay c1;
  c1.Feed(
      "\xC2\x9B"
      "2J"
      "\x9B"
      "\xE2\x94");  // C1 as UTF-8, raw C1, then a split character
  EXPECT_EQ(c1.StrayBytes().size(), 2u);
  c1.Feed("\x80");  // completes U+2500
  EXPECT_EQ(c1.At(1, 3).ch, U'\u2500');
  VtReplay unknown;
  unknown.Feed(
      "\x1b[5m\x1b[1;2r\x1b"
      "7\x1b[?1049h");
  EXPECT_EQ(unknown.UnknownSequences().size(), 4u);

  // Text past the last column waits for the next character, which wraps and, at the
  // bottom, scrolls; a CUP ends the wait.
  VtReplay wrap;
  wrap.Feed("\x1b[25;80HX");
  EXPECT_TRUE(wrap.PendingWrap());
  EXPECT_EQ(wrap.Scrolls(), 0);
  wrap.Feed("\x1b[25;80HY");
  EXPECT_EQ(wrap.Scrolls(), 0);
  EXPECT_EQ(wrap.At(25, 80).ch, U'Y');
  wrap.Feed("Z");
  EXPECT_EQ(wrap.Scrolls(), 1);
  EXPECT_EQ(wrap.At(24, 80).ch, U'Y');
  EXPECT_EQ(wrap.At(25, 1).ch, U'Z');

  // Sequences split anywhere between two feeds; colours in ANSI numbers.
  VtReplay split;
  const std::string_view bytes = "\x1b[0;94;101m\x1b[3;4H\xE2\x96\xA0";
  for (char c : bytes) split.Feed(std::string_view(&c, 1));
  EXPECT_EQ(split.At(3, 4), (VtCell{U'\u25A0', 12, 9}));
  EXPECT_TRUE(split.StrayBytes().empty());
  // 256 and 24-bit colours, bold and reverse video, each counted by its kind.
  VtReplay forms;
  forms.Feed("\x1b[38;5;124;48;2;170;170;170;1;7mA\x1b[22;27;39mB\x1b[48;5;3mC");
  EXPECT_EQ(forms.At(1, 1), (VtCell{U'A', 124, kDirectColour + 0xAAAAAA, true, true}));
  EXPECT_EQ(forms.At(1, 2), (VtCell{U'B', -1, kDirectColour + 0xAAAAAA}));
  EXPECT_EQ(forms.At(1, 3), (VtCell{U'C', -1, 3}));
  const SgrSeen& seen = forms.SgrParameters();
  EXPECT_EQ(seen.indexed, 1);
  EXPECT_EQ(seen.indexed_low, 1);
  EXPECT_EQ(seen.direct, 1);
  EXPECT_EQ(seen.sixteen, 1);
  EXPECT_EQ(seen.bold, 2);
  EXPECT_EQ(seen.reverse, 2);
  EXPECT_TRUE(forms.UnknownSequences().empty());
  VtReplay malformed;
  malformed.Feed("\x1b[38;5m\x1b[48;2;1;2m\x1b[38;5;256m\x1b[5m");
  EXPECT_EQ(malformed.UnknownSequences().size(), 4u);
}

}  // namespace
}  // namespace mirelka::testing
