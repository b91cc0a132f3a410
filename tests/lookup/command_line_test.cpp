// Tests of the command-line tail and its length limit.
#include "lookup/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"

namespace mirelka::lookup {
namespace {

std::string TextOf(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "mirelka");
  return CommandLineText(static_cast<int>(arguments.size()), arguments.data(),
                         charset::LocaleCodeSet("UTF-8"));
}

TEST(CommandLineText, JoinsTheArgumentsAndDropsOnlyLeadingBlanks) {
  const struct {
    std::vector<const char*> arguments;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"   "}, ""},                       // blanks only: empty
      {{"", "", "Bonn"}, "Bonn"},          // blanks from empty arguments go too
      {{"Bad", "Ems"}, "Bad Ems"},         // one blank between arguments
      {{"Bad "}, "Bad "},                  // a trailing blank stays
      {{"  Bad  Ems "}, "Bad  Ems "},      // inside blanks stay
      {{"\tBonn"}, "\tBonn"},              // a leading tab stays
      {{" \t Bonn"}, "\t Bonn"},           // and ends the skipping
      {{"a\x01\x7F"}, "a\x01\x7F"},        // ASCII controls stay as they are
      {{"m\xC3\xBCnchen"}, "m\x81nchen"},  // ü in UTF-8 to CP437
      {{"Stra\xC3\x9F"
        "e",
        "\xC3\x86"},
       "Stra\xE1"
       "e \x92"},                      // ß, Æ
      {{"m\xFCnchen"}, "m\xFCnchen"},  // not UTF-8: byte for byte
      {{"\xC3"}, "\xC3"},              // a cut-off sequence too
      // The converter's close letters; '?' where there is none (€).
      {{"K\xC3\xB6ln", "\xE2\x82\xAC"}, "K\x94ln ?"},
      {{"\xC5\x81\xC3\xB3\x64\xC5\xBA"},
       "L\xA2"
       "dz"},  // Łódź
      {{"S\xC3\xA3o", "Paulo"}, "Sao Paulo"},
      {{"\xC4\xB0stanbul"}, "Istanbul"},
      {{"Gda\xC5\x84sk"}, "Gdansk"},
      {{"o\xCC\x88"}, "\x94"},  // o and a combining diaeresis: the code page's ö
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextOf(c.arguments), c.text) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

// Outside UTF-8 the arguments are read in the locale's code set.
TEST(CommandLineText, ReadInTheLocalesCodeSet) {
  const char* latin1[] = {"mirelka", "m\xFCnchen", "Gda\xF1sk"};
  EXPECT_EQ(CommandLineText(3, latin1, charset::LocaleCodeSet("ISO-8859-1")),
            "m\x81nchen Gda\xA4sk");
  const char* latin2[] = {"mirelka", "\xA3\xF3\x64\xBC"};  // Łódź in ISO-8859-2
  EXPECT_EQ(CommandLineText(2, latin2, charset::LocaleCodeSet("ISO-8859-2")),
            "L\xA2"
            "dz");
  // UTF-8 is UTF-8 in any locale.
  const char* utf8[] = {"mirelka", "m\xC3\xBCnchen"};
  EXPECT_EQ(CommandLineText(2, utf8, charset::LocaleCodeSet("ISO-8859-1")), "m\x81nchen");
}

TEST(CommandLineText, MoreThan8174BytesIsFailure15) {
  const std::string longest(8174, 'a');
  const std::string blanks(20, ' ');
  const std::string umlauts = std::string(8172, 'a') + "\xC3\xBC\xC3\xBC";  // 8174 in CP437
  const std::string one_more = longest + "a";
  const std::string led = blanks + longest;
  const std::string half(4087, 'a');  // two arguments and the blank between: 8175
  const struct {
    std::vector<const char*> arguments;
    bool fails;
  } cases[] = {
      {{longest.c_str()}, false},
      {{led.c_str()}, false},      // leading blanks are not part of the text
      {{umlauts.c_str()}, false},  // counted in code page 437, not in UTF-8
      {{one_more.c_str()}, true},
      {{half.c_str(), half.c_str()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arguments[0]).size());
    try {
      const std::string text = TextOf(c.arguments);
      EXPECT_FALSE(c.fails) << text.size();
      EXPECT_EQ(text.size(), 8174u);
    } catch (const failure::Failure& failure) {
      EXPECT_TRUE(c.fails);
      EXPECT_EQ(failure.number, 15);
      EXPECT_EQ(failure.position, failure::site::kSearchTextTooLong);
    }
  }
}

}  // namespace
}  // namespace mirelka::lookup
