#include "lookup/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirelka::lookup {
namespace {

std::string TextOf(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "mirelka");
  return CommandLineText(static_cast<int>(arguments.size()), arguments.data());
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
      {{"m\xC3\xBCnchen"}, "m\x81nchen"},  // ü in UTF-8 to CP437
      {{"Stra\xC3\x9F"
        "e",
        "\xC3\x86"},
       "Stra\xE1"
       "e \x92"},                                                 // ß, Æ
      {{"m\xFCnchen"}, "m\xFCnchen"},                             // not UTF-8: byte for byte
      {{"\xC3"}, "\xC3"},                                         // a cut-off sequence too
      {{"K\xC3\xB6ln", "\xE2\x82\xAC"}, "K\x94ln \xE2\x82\xAC"},  // € lacks: that argument raw
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextOf(c.arguments), c.text) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
}

}  // namespace
}  // namespace mirelka::lookup
