#include "console/key_decoder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/terminal_replies.hpp"

namespace mirelka::console {
namespace {

std::vector<Key> Decode(std::string_view bytes, bool utf8 = true, bool flush = true) {
  KeyDecoder decoder(utf8);
  std::deque<Key> keys;
  decoder.Feed(bytes, keys);
  if (flush) decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

// The same bytes handed over one at a time, as a slow line delivers them.
std::vector<Key> DecodeByteByByte(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  std::deque<Key> keys;
  for (const char c : bytes) decoder.Feed(std::string_view(&c, 1), keys);
  decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

Key Special(std::uint8_t scan_code) { return Key{0, scan_code}; }
const std::uint8_t kF2 = scan::kF1 + 1, kF3 = scan::kF1 + 2, kF4 = scan::kF1 + 3,
                   kF5 = scan::kF1 + 4, kF6 = scan::kF1 + 5;

TEST(KeyDecoder, TerminalKeySequencesGivePcScanCodes) {
  const struct {
    const char* name;
    std::string bytes;
    Key key;
  } cases[] = {
      // xterm, normal and application cursor mode, with modifiers
      {"xterm up", "\x1b[A", Special(scan::kUp)},
      {"xterm down", "\x1b[B", Special(scan::kDown)},
      {"xterm right", "\x1b[C", Special(scan::kRight)},
      {"xterm left", "\x1b[D", Special(scan::kLeft)},
      {"xterm home", "\x1b[H", Special(scan::kHome)},
      {"xterm end", "\x1b[F", Special(scan::kEnd)},
      {"xterm app left", "\x1bOD", Special(scan::kLeft)},
      {"xterm app home", "\x1bOH", Special(scan::kHome)},
      {"xterm app end", "\x1bOF", Special(scan::kEnd)},
      {"xterm ctrl+left", "\x1b[1;5D", Special(scan::kLeft)},
      {"xterm shift+up", "\x1b[1;2A", Special(scan::kUp)},
      {"xterm F1", "\x1bOP", Special(scan::kF1)},
      {"xterm F4", "\x1bOS", Special(kF4)},
      {"xterm shift+F3", "\x1b[1;2R", Special(kF3)},
      {"xterm F5", "\x1b[15~", Special(kF5)},
      {"xterm F6", "\x1b[17~", Special(kF6)},
      {"xterm F10", "\x1b[21~", Special(scan::kF10)},
      {"xterm ctrl+F10", "\x1b[21;5~", Special(scan::kF10)},
      {"xterm insert", "\x1b[2~", Special(scan::kInsert)},
      {"xterm delete", "\x1b[3~", Special(scan::kDelete)},
      {"xterm shift+delete", "\x1b[3;2~", Special(scan::kDelete)},
      {"xterm page up", "\x1b[5~", Special(scan::kPageUp)},
      {"xterm page down", "\x1b[6~", Special(scan::kPageDown)},
      // VT220 and rxvt
      {"vt220 find/home", "\x1b[1~", Special(scan::kHome)},
      {"vt220 select/end", "\x1b[4~", Special(scan::kEnd)},
      {"vt220 F1", "\x1b[11~", Special(scan::kF1)},
      {"vt220 F2", "\x1b[12~", Special(kF2)},
      {"vt220 F4", "\x1b[14~", Special(kF4)},
      {"rxvt home", "\x1b[7~", Special(scan::kHome)},
      {"rxvt end", "\x1b[8~", Special(scan::kEnd)},
      {"rxvt shift+F2", "\x1b[12$", Special(kF2)},
      {"rxvt ctrl+page up", "\x1b[5^", Special(scan::kPageUp)},
      {"rxvt shift+up", "\x1b[a", Special(scan::kUp)},
      {"rxvt ctrl+left", "\x1bOd", Special(scan::kLeft)},
      // Linux console
      {"linux F1", "\x1b[[A", Special(scan::kF1)},
      {"linux F3", "\x1b[[C", Special(kF3)},
      {"linux F5", "\x1b[[E", Special(kF5)},
      {"linux home", "\x1b[1~", Special(scan::kHome)},
      {"linux end", "\x1b[4~", Special(scan::kEnd)},
      // Alt with a letter or digit
      {"alt+x", "\x1bx", Special(0x2D)},
      {"alt+shift+f",
       "\x1b"
       "F",
       Special(0x21)},
      {"alt+1",
       "\x1b"
       "1",
       Special(0x78)},
      // plain keys
      {"a", "a", Key{'a', 0x1E}},
      {"Z", "Z", Key{'Z', 0x2C}},
      {"7", "7", Key{'7', 0x08}},
      {"question mark", "?", Key{'?', 0x35}},
      {"space", " ", Key{' ', 0x39}},
      {"enter", "\r", Key{13, 0x1C}},
      {"line feed stays", "\n", Key{10, 0x24}},
      {"tab", "\t", Key{9, 0x0F}},
      {"backspace as DEL", "\x7f", Key{8, 0x0E}},
      {"backspace as BS", "\x08", Key{8, 0x0E}},
      {"ctrl+c", "\x03", Key{3, 0x2E}},
      {"ctrl+z", "\x1a", Key{26, 0x2C}},
      {"umlaut", "\xc3\xbc", Key{0x81, 0}},
      {"sharp s", "\xc3\x9f", Key{0xE1, 0}},
      {"e acute", "\xc3\xa9", Key{0x82, 0}},
      {"capital umlaut", "\xc3\x84", Key{0x8E, 0}},
      {"box drawing", "\xe2\x94\x80", Key{0xC4, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), std::vector<Key>{c.key}) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes), std::vector<Key>{c.key}) << c.name << " byte by byte";
  }
}

TEST(KeyDecoder, KeysInARowKeepTheirOrder) {
  const std::string bytes = "a\x1b[Ab\x1bOP\xc3\xb6\x1b[[B\x1b[3~\r";
  const std::vector<Key> expected = {Key{'a', 0x1E},         Special(scan::kUp), Key{'b', 0x30},
                                     Special(scan::kF1),     Key{0x94, 0},       Special(kF2),
                                     Special(scan::kDelete), Key{13, 0x1C}};
  EXPECT_EQ(Decode(bytes), expected);
  EXPECT_EQ(DecodeByteByByte(bytes), expected);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"F12", "\x1b[24~"},
      {"focus in", "\x1b[I"},
      {"mouse report", "\x1b[<0;10;5M"},
      {"late visibility answer", "\x1b[?25;1$y"},
      {"late position answer", "\x1b[12;40R"},
      {"bracketed paste start", "\x1b[200~"},
      {"keypad five", "\x1b[E"},
      {"unknown SS3", "\x1bOx"},
      {"Alt+punctuation", "\x1b,"},
      {"overlong", "\x1b[" + std::string(100, '1') + "~"},
  };
  for (const auto& c : cases) {
    // A key after the sequence shows nothing of it leaked.
    const std::vector<Key> expected = {Key{'q', 0x10}};
    EXPECT_EQ(Decode(c.bytes + "q"), expected) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes + "q"), expected) << c.name << " byte by byte";
  }
}

TEST(KeyDecoder, CharactersCodePage437LacksAreDropped) {
  // Euro sign, CJK, emoji; then a character that exists.
  EXPECT_EQ(Decode("\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80"
                   "a"),
            (std::vector<Key>{Key{'a', 0x1E}}));
  // Broken UTF-8 is dropped without taking the next character with it.
  EXPECT_EQ(Decode("\xc3"
                   "a\xff\x80"
                   "b"),
            (std::vector<Key>{Key{'a', 0x1E}, Key{'b', 0x30}}));
}

TEST(KeyDecoder, WithoutUtf8BytesAreLatin1) {
  EXPECT_EQ(Decode("\xfc\xdf", false), (std::vector<Key>{Key{0x81, 0}, Key{0xE1, 0}}));
  EXPECT_EQ(Decode("\x80"
                   "a",
                   false),
            (std::vector<Key>{Key{'a', 0x1E}}));  // a C1 control
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterTheTimeout) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), (std::vector<Key>{Key{27, 0x01}}));

  // Esc twice: the first is a key at once, the second waits.
  keys.clear();
  decoder.Feed("\x1b\x1b", keys);
  EXPECT_EQ(keys.size(), 1u);
  EXPECT_TRUE(decoder.Pending());
  // Esc then a control: both are keys.
  EXPECT_EQ(Decode("\x1b\r", true, false), (std::vector<Key>{Key{27, 0x01}, Key{13, 0x1C}}));
  // A sequence cut short by the timeout is no key.
  EXPECT_EQ(Decode("\x1b[1;5"), std::vector<Key>{});
  EXPECT_EQ(Decode("\x1bO"), std::vector<Key>{Special(0x18)});  // Alt+O
}

TEST(KeyDecoder, CtrlBackslashIsTheBreakKey) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  const InputNews news = decoder.Feed(
      "a\x1c"
      "b",
      keys);
  EXPECT_TRUE(news.break_key);
  EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()),
            (std::vector<Key>{Key{'a', 0x1E}, Key{'b', 0x30}}));
  EXPECT_FALSE(decoder.Feed("\x03", keys).break_key);  // Ctrl+C is a key
  // Inside a held sequence it still breaks.
  EXPECT_TRUE(decoder.Feed("\x1b[1\x1c", keys).break_key);
}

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
}  // namespace mirelka::console
