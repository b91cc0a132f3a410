// Texts from outside in the converter's messages: one line, no control characters, short.
#include "tools/gazetteer/message_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace mirelka::gazetteer {
namespace {

TEST(GazetteerMessageText, ForeignTextsKeepToOneLineWithoutControls) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"cities500.txt", "cities500.txt"},
      // A library's reason that spans lines.
      {"Truncated ZIP file data\nat offset 12\r\n", "Truncated ZIP file data at offset 12"},
      {"a\r\n\r\n\tb", "a b"},
      {"\n\tname", "name"},
      {"\r\n", ""},
      // Nothing the terminal would obey: C0, DEL, C1 in UTF-8 and alone.
      {"\x1B[2J\a\x7F", "?[2J??"},
      {"a\u009Bb\x9B!", "a?b?!"},
      // Letters stay, the second byte of Ä (0x84) included, and so do bytes of another code
      // set (ü in Latin-1).
      {"Äpfel Zürich 北京", "Äpfel Zürich 北京"},
      {"M\xFCnchen", "M\xFCnchen"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.text), c.shown) << c.text;
}

TEST(GazetteerMessageText, LongTextsAreCutWhereACharacterStarts) {
  EXPECT_EQ(Shown(std::string(kShownBytes, 'a')), std::string(kShownBytes, 'a'));
  EXPECT_EQ(Shown(std::string(kShownBytes + 1, 'a')), std::string(kShownBytes, 'a') + "...");
  // 1 + 2 * 127 bytes fit; the 128th ü would pass the limit by one byte.
  std::string umlauts = "a";
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(Shown(umlauts), umlauts.substr(0, 1 + 2 * 127) + "...");
  // What the limit counts is the text as shown.
  EXPECT_EQ(Shown(std::string(kShownBytes, '\n') + "x"), "x");
  EXPECT_EQ(Shown("123456789", 4), "1234...");
}

TEST(GazetteerMessageText, NameListsNameTheFirstAndCountTheRest) {
  const struct {
    int names;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "n0"},
      {3, "n0, n1, n2"},
      {4, "n0, n1, n2 and 1 more"},
      {100000, "n0, n1, n2 and 99997 more"},
  };
  for (const auto& c : cases) {
    NameList list;
    for (int i = 0; i < c.names; ++i) list.Add("n" + std::to_string(i));
    EXPECT_EQ(list.Text(), c.text) << c.names;
    EXPECT_EQ(list.size(), static_cast<std::uint64_t>(c.names));
  }
  NameList odd;
  odd.Add("new\nline.txt");
  odd.Add("\x1B[2J.txt");
  EXPECT_EQ(odd.Text(), "new line.txt, ?[2J.txt");
}

}  // namespace
}  // namespace mirelka::gazetteer
