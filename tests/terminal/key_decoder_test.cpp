// Tests of the key decoder: terminal byte sequences to PC key presses.
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace mirelka::terminal {

// Failures show keys as (code, scan) in hex.
void PrintTo(const console::Key& key, std::ostream* out) {
  *out << std::hex << "(0x" << int{key.code} << ", 0x" << int{key.scan} << ")" << std::dec;
}

namespace {

std::vector<console::Key> Decode(std::string_view bytes, bool utf8 = true, bool flush = true) {
  KeyDecoder decoder(utf8);
  std::deque<console::Key> keys;
  decoder.Feed(bytes, keys);
  if (flush) decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

// The same bytes handed over one at a time, as a slow line delivers them.
std::vector<console::Key> DecodeByteByByte(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  std::deque<console::Key> keys;
  for (const char c : bytes) decoder.Feed(std::string_view(&c, 1), keys);
  decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

console::Key Special(std::uint8_t scan_code) { return console::Key{0, scan_code}; }
const std::uint8_t kF2 = console::scan_code::kF1 + 1, kF3 = console::scan_code::kF1 + 2,
                   kF4 = console::scan_code::kF1 + 3, kF5 = console::scan_code::kF1 + 4,
                   kF6 = console::scan_code::kF1 + 5;

TEST(KeyDecoder, TerminalKeySequencesGivePcScanCodes) {
  const struct {
    const char* name;
    std::string bytes;
    console::Key key;
  } cases[] = {
      // xterm, normal and application cursor mode, with modifiers
      {"xterm up", "\x1b[A", Special(console::scan_code::kUp)},
      {"xterm down", "\x1b[B", Special(console::scan_code::kDown)},
      {"xterm right", "\x1b[C", Special(console::scan_code::kRight)},
      {"xterm left", "\x1b[D", Special(console::scan_code::kLeft)},
      {"xterm home", "\x1b[H", Special(console::scan_code::kHome)},
      {"xterm end", "\x1b[F", Special(console::scan_code::kEnd)},
      {"xterm app left", "\x1bOD", Special(console::scan_code::kLeft)},
      {"xterm app home", "\x1bOH", Special(console::scan_code::kHome)},
      {"xterm app end", "\x1bOF", Special(console::scan_code::kEnd)},
      {"xterm ctrl+left", "\x1b[1;5D", Special(0x73)},
      {"xterm shift+up", "\x1b[1;2A", Special(console::scan_code::kUp)},
      {"xterm F1", "\x1bOP", Special(console::scan_code::kF1)},
      {"xterm F4", "\x1bOS", Special(kF4)},
      {"xterm shift+F3", "\x1b[1;2R", Special(0x56)},
      {"xterm F5", "\x1b[15~", Special(kF5)},
      {"xterm F6", "\x1b[17~", Special(kF6)},
      {"xterm F10", "\x1b[21~", Special(console::scan_code::kF10)},
      {"xterm ctrl+F10", "\x1b[21;5~", Special(0x67)},
      {"xterm F11", "\x1b[23~", Special(0x85)},
      {"xterm F12", "\x1b[24~", Special(0x86)},
      {"xterm insert", "\x1b[2~", Special(console::scan_code::kInsert)},
      {"xterm delete", "\x1b[3~", Special(console::scan_code::kDelete)},
      {"xterm shift+delete", "\x1b[3;2~", Special(console::scan_code::kDelete)},
      {"xterm page up", "\x1b[5~", Special(console::scan_code::kPageUp)},
      {"xterm page down", "\x1b[6~", Special(console::scan_code::kPageDown)},
      // VT220 and rxvt
      {"vt220 find/home", "\x1b[1~", Special(console::scan_code::kHome)},
      {"vt220 select/end", "\x1b[4~", Special(console::scan_code::kEnd)},
      {"vt220 F1", "\x1b[11~", Special(console::scan_code::kF1)},
      {"vt220 F2", "\x1b[12~", Special(kF2)},
      {"vt220 F4", "\x1b[14~", Special(kF4)},
      {"rxvt home", "\x1b[7~", Special(console::scan_code::kHome)},
      {"rxvt end", "\x1b[8~", Special(console::scan_code::kEnd)},
      {"rxvt shift+F2", "\x1b[12$", Special(0x55)},
      {"rxvt ctrl+page up", "\x1b[5^", Special(0x84)},
      {"rxvt shift+up", "\x1b[a", Special(console::scan_code::kUp)},
      {"rxvt ctrl+left", "\x1bOd", Special(0x73)},
      // Linux console
      {"linux F1", "\x1b[[A", Special(console::scan_code::kF1)},
      {"linux F3", "\x1b[[C", Special(kF3)},
      {"linux F5", "\x1b[[E", Special(kF5)},
      {"linux home", "\x1b[1~", Special(console::scan_code::kHome)},
      {"linux end", "\x1b[4~", Special(console::scan_code::kEnd)},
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
      {"a", "a", console::Key{'a', 0x1E}},
      {"Z", "Z", console::Key{'Z', 0x2C}},
      {"7", "7", console::Key{'7', 0x08}},
      {"question mark", "?", console::Key{'?', 0x35}},
      {"space", " ", console::Key{' ', 0x39}},
      {"enter", "\r", console::Key{13, 0x1C}},
      {"line feed stays", "\n", console::Key{10, 0x24}},
      {"tab", "\t", console::Key{9, 0x0F}},
      {"backspace as DEL", "\x7f", console::Key{8, 0x0E}},
      {"backspace as BS", "\x08", console::Key{8, 0x0E}},
      {"ctrl+c", "\x03", console::Key{3, 0x2E}},
      {"ctrl+z", "\x1a", console::Key{26, 0x2C}},
      {"umlaut", "\xc3\xbc", console::Key{0x81, 0}},
      {"sharp s", "\xc3\x9f", console::Key{0xE1, 0}},
      {"e acute", "\xc3\xa9", console::Key{0x82, 0}},
      {"capital umlaut", "\xc3\x84", console::Key{0x8E, 0}},
      {"box drawing", "\xe2\x94\x80", console::Key{0xC4, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), std::vector<console::Key>{c.key}) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes), std::vector<console::Key>{c.key})
        << c.name << " byte by byte";
  }
}

// xterm's modified forms, CSI 1;mX and CSI n;m~, against the PC's enhanced-keyboard codes.
TEST(KeyDecoder, ModifiedKeysGiveThePcsOwnScanCodes) {
  const struct {
    const char* name;
    std::string before_modifier;  // the sequence up to its modifier parameter
    char final;
    std::uint8_t plain, shift, ctrl, alt;
  } keys[] = {
      {"home", "\x1b[1;", 'H', 0x47, 0x47, 0x77, 0x97},
      {"up", "\x1b[1;", 'A', 0x48, 0x48, 0x8D, 0x98},
      {"page up", "\x1b[5;", '~', 0x49, 0x49, 0x84, 0x99},
      {"left", "\x1b[1;", 'D', 0x4B, 0x4B, 0x73, 0x9B},
      {"right", "\x1b[1;", 'C', 0x4D, 0x4D, 0x74, 0x9D},
      {"end", "\x1b[1;", 'F', 0x4F, 0x4F, 0x75, 0x9F},
      {"down", "\x1b[1;", 'B', 0x50, 0x50, 0x91, 0xA0},
      {"page down", "\x1b[6;", '~', 0x51, 0x51, 0x76, 0xA1},
      {"insert", "\x1b[2;", '~', 0x52, 0x52, 0x92, 0xA2},
      {"delete", "\x1b[3;", '~', 0x53, 0x53, 0x93, 0xA3},
      {"F1", "\x1b[1;", 'P', 0x3B, 0x54, 0x5E, 0x68},
      {"F2", "\x1b[1;", 'Q', 0x3C, 0x55, 0x5F, 0x69},
      {"F3", "\x1b[1;", 'R', 0x3D, 0x56, 0x60, 0x6A},
      {"F4", "\x1b[1;", 'S', 0x3E, 0x57, 0x61, 0x6B},
      {"F5", "\x1b[15;", '~', 0x3F, 0x58, 0x62, 0x6C},
      {"F6", "\x1b[17;", '~', 0x40, 0x59, 0x63, 0x6D},
      {"F7", "\x1b[18;", '~', 0x41, 0x5A, 0x64, 0x6E},
      {"F8", "\x1b[19;", '~', 0x42, 0x5B, 0x65, 0x6F},
      {"F9", "\x1b[20;", '~', 0x43, 0x5C, 0x66, 0x70},
      {"F10", "\x1b[21;", '~', 0x44, 0x5D, 0x67, 0x71},
      {"F11", "\x1b[23;", '~', 0x85, 0x87, 0x89, 0x8B},
      {"F12", "\x1b[24;", '~', 0x86, 0x88, 0x8A, 0x8C},
  };
  for (const auto& k : keys) {
    // 1 is no modifier; of several, Alt counts first, then Ctrl, then Shift.
    const std::uint8_t by_modifier[] = {k.plain, k.shift, k.alt, k.alt,
                                        k.ctrl,  k.ctrl,  k.alt, k.alt};
    for (int m = 1; m <= 8; ++m) {
      const std::string bytes = k.before_modifier + std::to_string(m) + k.final;
      const std::vector<console::Key> expected = {Special(by_modifier[m - 1])};
      EXPECT_EQ(Decode(bytes), expected) << k.name << " m=" << m;
      EXPECT_EQ(DecodeByteByByte(bytes), expected) << k.name << " m=" << m << " byte by byte";
    }
  }

  const struct {
    const char* name;
    std::string bytes;
    console::Key key;
  } others[] = {
      // xterm with modifyCursorKeys=0 and older terminals: the modifier alone after SS3
      {"SS3 ctrl+left", "\x1bO5D", Special(0x73)},
      {"SS3 shift+F1", "\x1bO2P", Special(0x54)},
      {"SS3 1;m alt+up", "\x1bO1;3A", Special(0x98)},
      // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift; an extra Esc in front is Alt
      {"rxvt shift+insert", "\x1b[2$", Special(0x52)},
      {"rxvt ctrl+home", "\x1b[7^", Special(0x77)},
      {"rxvt ctrl+shift+end", "\x1b[8@", Special(0x75)},
      {"rxvt ctrl+F1", "\x1b[11^", Special(0x5E)},
      {"rxvt ctrl+F11", "\x1b[23^", Special(0x89)},
      {"rxvt shift+F12", "\x1b[24$", Special(0x88)},
      {"rxvt shift+down", "\x1b[b", Special(console::scan_code::kDown)},
      {"rxvt ctrl+up", "\x1bOa", Special(0x8D)},
      {"rxvt ctrl+down", "\x1bOb", Special(0x91)},
      {"rxvt ctrl+right", "\x1bOc", Special(0x74)},
      {"rxvt alt+left", "\x1b\x1b[D", Special(0x9B)},
      {"rxvt alt+page up", "\x1b\x1b[5~", Special(0x99)},
      {"rxvt alt+F1", "\x1b\x1b[11~", Special(0x68)},
      {"rxvt alt+ctrl+left", "\x1b\x1bOd", Special(0x9B)},
      {"rxvt alt+shift+delete", "\x1b\x1b[3$", Special(0xA3)},
      {"rxvt alt+ctrl+F12", "\x1b\x1b[24^", Special(0x8C)},
      {"Esc-prefixed xterm ctrl+left", "\x1b\x1b[1;5D", Special(0x9B)},
      {"linux console alt+F1", "\x1b\x1b[[A", Special(0x68)},
  };
  for (const auto& c : others) {
    EXPECT_EQ(Decode(c.bytes), std::vector<console::Key>{c.key}) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes), std::vector<console::Key>{c.key})
        << c.name << " byte by byte";
  }
}

TEST(KeyDecoder, KeysInARowKeepTheirOrder) {
  const std::string bytes = "a\x1b[Ab\x1bOP\xc3\xb6\x1b[[B\x1b[3~\r";
  const std::vector<console::Key> expected = {console::Key{'a', 0x1E},
                                              Special(console::scan_code::kUp),
                                              console::Key{'b', 0x30},
                                              Special(console::scan_code::kF1),
                                              console::Key{0x94, 0},
                                              Special(kF2),
                                              Special(console::scan_code::kDelete),
                                              console::Key{13, 0x1C}};
  EXPECT_EQ(Decode(bytes), expected);
  EXPECT_EQ(DecodeByteByByte(bytes), expected);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"F13", "\x1b[25~"},
      {"Meta modifier", "\x1b[1;9D"},
      {"rxvt suffix with a modifier", "\x1b[3;5^"},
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
    const std::vector<console::Key> expected = {console::Key{'q', 0x10}};
    EXPECT_EQ(Decode(c.bytes + "q"), expected) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes + "q"), expected) << c.name << " byte by byte";
  }
}

TEST(KeyDecoder, CharactersCodePage437LacksBecomeCloseLettersOrTheUnshownMark) {
  // Euro sign, CJK, emoji, a smiley (a control code in a gazetteer line): no letter of the
  // code page; then a character that exists.
  const console::Key none = console::kUnshownCharacter;
  EXPECT_EQ(Decode("\xe2\x82\xac\xe4\xb8\xad\xf0\x9f\x98\x80\xe2\x98\xba"
                   "a"),
            (std::vector<console::Key>{none, none, none, none, console::Key{'a', 0x1E}}));
  // The gazetteer converter's close letters: Ł is L (the key's own scan code), ź is z, œ
  // is o and e, ő is o.
  EXPECT_EQ(Decode("\xc5\x81\xc5\xba\xc5\x93\xc5\x91"),
            (std::vector<console::Key>{console::Key{'L', 0x26}, console::Key{'z', 0x2C},
                                       console::Key{'o', 0x18}, console::Key{'e', 0x12},
                                       console::Key{'o', 0x18}}));
  // Broken UTF-8 is dropped without taking the next character with it.
  EXPECT_EQ(Decode("\xc3"
                   "a\xff\x80"
                   "b"),
            (std::vector<console::Key>{console::Key{'a', 0x1E}, console::Key{'b', 0x30}}));
}

// UTF-8 is decoded in every locale; what cannot be UTF-8 is Latin-1 in a locale that is
// not UTF-8 (the user's terminal may speak either) and dropped in a UTF-8 one.
TEST(KeyDecoder, Utf8InEveryLocaleOtherBytesLatin1OnlyOutsideUtf8) {
  const console::Key a{'a', 0x1E};
  const console::Key up = Special(console::scan_code::kUp);
  const struct {
    const char* name;
    std::string bytes;
    std::vector<console::Key> in_utf8;
    std::vector<console::Key> otherwise;
  } cases[] = {
      {"u umlaut", "\xc3\xbc", {console::Key{0x81, 0}}, {console::Key{0x81, 0}}},
      {"box drawing", "\xe2\x94\x80", {console::Key{0xC4, 0}}, {console::Key{0xC4, 0}}},
      {"euro sign, not in CP437",
       "\xe2\x82\xac",
       {console::kUnshownCharacter},
       {console::kUnshownCharacter}},
      {"Latin-1 u umlaut, no UTF-8 lead", "\xfc", {}, {console::Key{0x81, 0}}},
      {"Latin-1 degree, a lone continuation", "\xb0", {}, {console::Key{0xF8, 0}}},
      {"C1 control", "\x80", {}, {}},
      {"Latin-1 e acute before ASCII",
       "\xe9"
       "a",
       {a},
       {console::Key{0x82, 0}, a}},
      {"Latin-1 a umlaut before a sequence", "\xe4\x1b[A", {up}, {console::Key{0x84, 0}, up}},
      {"UTF-8 then Latin-1",
       "\xc3\xbc\xfc",
       {console::Key{0x81, 0}},
       {console::Key{0x81, 0}, console::Key{0x81, 0}}},
      // ED A0 would be a surrogate: ED is i acute, A0 a no-break space (CP437 0xFF)
      {"surrogate", "\xed\xa0\x80", {}, {console::Key{0xA1, 0}, console::Key{0xFF, 0}}},
      // at the end a UTF-8 lead is held; the Esc timeout's Flush decides
      {"Latin-1 sharp s at the end", "\xdf", {}, {console::Key{0xE1, 0}}},
      {"cut UTF-8 at the end", "a\xe2\x94", {a}, {a, console::Key{0x83, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes, true), c.in_utf8) << c.name;
    EXPECT_EQ(DecodeByteByByte(c.bytes, true), c.in_utf8) << c.name << " byte by byte";
    EXPECT_EQ(Decode(c.bytes, false), c.otherwise) << c.name << " not UTF-8";
    EXPECT_EQ(DecodeByteByByte(c.bytes, false), c.otherwise) << c.name << " not UTF-8, bytewise";
  }

  // An unfinished character is held, like an unfinished sequence, until the timeout.
  for (const bool utf8 : {true, false}) {
    KeyDecoder decoder(utf8);
    std::deque<console::Key> keys;
    decoder.Feed("\xc3", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.Pending());
    decoder.Feed("\xa4", keys);  // the rest of an a umlaut comes in time
    EXPECT_EQ(std::vector<console::Key>(keys.begin(), keys.end()),
              (std::vector<console::Key>{console::Key{0x84, 0}}));
    EXPECT_FALSE(decoder.Pending());
  }
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterTheTimeout) {
  terminal::KeyDecoder decoder(true);
  std::deque<console::Key> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(std::vector<console::Key>(keys.begin(), keys.end()),
            (std::vector<console::Key>{console::Key{27, 0x01}}));

  // Esc twice waits too (rxvt sends Alt as an Esc before a key's sequence); at the timeout
  // both are the Esc key.
  keys.clear();
  decoder.Feed("\x1b\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(keys);
  EXPECT_EQ(std::vector<console::Key>(keys.begin(), keys.end()),
            (std::vector<console::Key>{console::Key{27, 0x01}, console::Key{27, 0x01}}));
  // Esc, then Esc with a letter: the Esc key and Alt+X.
  EXPECT_EQ(Decode("\x1b\x1bx"),
            (std::vector<console::Key>{console::Key{27, 0x01}, Special(0x2D)}));
  // An Alt-prefixed sequence cut short: the extra Esc was the Esc key.
  EXPECT_EQ(Decode("\x1b\x1b[1;5"), (std::vector<console::Key>{console::Key{27, 0x01}}));
  // Esc then a control: both are keys.
  EXPECT_EQ(Decode("\x1b\r", true, false),
            (std::vector<console::Key>{console::Key{27, 0x01}, console::Key{13, 0x1C}}));
  // A sequence cut short by the timeout is no key.
  EXPECT_EQ(Decode("\x1b[1;5"), std::vector<console::Key>{});
  EXPECT_EQ(Decode("\x1bO"), std::vector<console::Key>{Special(0x18)});  // Alt+O
  // Only ESC O alone is Alt+O: an SS3 that ran too long and was cut short is no key.
  EXPECT_EQ(Decode("\x1bO" + std::string(40, '1')), std::vector<console::Key>{});
}

TEST(KeyDecoder, CtrlBackslashIsTheBreakKey) {
  terminal::KeyDecoder decoder(true);
  std::deque<console::Key> keys;
  const console::InputNews news = decoder.Feed(
      "a\x1c"
      "b",
      keys);
  EXPECT_TRUE(news.break_key);
  EXPECT_EQ(std::vector<console::Key>(keys.begin(), keys.end()),
            (std::vector<console::Key>{console::Key{'a', 0x1E}, console::Key{'b', 0x30}}));
  EXPECT_FALSE(decoder.Feed("\x03", keys).break_key);  // Ctrl+C is a key
  // Inside a held sequence it still breaks.
  EXPECT_TRUE(decoder.Feed("\x1b[1\x1c", keys).break_key);
}

}  // namespace
}  // namespace mirelka::terminal
