// The converter's command line.
#include "tools/gazetteer/command_line.hpp"

#include <gtest/gtest.h>

namespace mirelka::gazetteer {
namespace {

using Args = std::vector<std::string>;

// Both ways of giving a value are covered, as the next word (--country de,AT) and after an equals
// sign (--class=p). Lower case is accepted for country and class codes: de,AT becomes DE and AT,
// in the order given.
TEST(GazetteerCommandLine, GeonamesOptions) {
  const Command command =
      ParseCommandLine({"geonames", "--country", "de,AT", "--class=p", "--min-population", "500",
                        "-o", "out", "a.txt", "-", "--", "--odd-name"});
  const auto* job = std::get_if<GeonamesJob>(&command);
  // A parse that ends in another kind of command gives a null pointer, so the test has to stop
  // here before the fields are read through it.
  ASSERT_TRUE(job);
  EXPECT_EQ(job->filter.countries, (Args{"DE", "AT"}));
  EXPECT_EQ(job->filter.classes, "P");
  EXPECT_EQ(job->filter.min_population, 500u);
  EXPECT_EQ(job->output, "out");
  // A lone - is an input like a file name, and -- ends the options, so --odd-name after it is
  // taken as an input too.
  EXPECT_EQ(job->inputs, (Args{"a.txt", "-", "--odd-name"}));

  const Command plain = ParseCommandLine({"text", "in.txt"});
  const auto* text = std::get_if<TextJob>(&plain);
  ASSERT_TRUE(text);
  // Without -o the output name falls back to GEO.###.
  EXPECT_EQ(text->output, "GEO.###");
  EXPECT_EQ(text->inputs, (Args{"in.txt"}));
}

TEST(GazetteerCommandLine, HelpAndVersionWin) {
  // The unknown option stands before --help, so the parser must not settle on a usage error at the
  // first wrong word.
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"geonames", "--bad", "--help"})));
  EXPECT_TRUE(std::holds_alternative<ShowHelp>(ParseCommandLine({"-h"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(ParseCommandLine({"--version"})));
  EXPECT_EQ(VersionText(), std::string("mirelka-gazetteer ") + MIRELKA_VERSION + "\n");
  // Printable ASCII lines of at most 80 columns: readable whatever the locale's encoding.
  std::size_t column = 0;
  for (const char c : HelpText()) {
    // The newline takes no column itself: a line of exactly 80 characters passes and an 81st
    // fails.
    column = c == '\n' ? 0 : column + 1;
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7E). The cast prints the byte as a number.
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    EXPECT_LE(column, 80u);
  }
}

TEST(GazetteerCommandLine, UsageErrors) {
  const std::pair<Args, const char*> cases[] = {
      {{}, "name a mode"},
      {{"json", "x"}, "unknown mode 'json'"},
      {{"geonames"}, "name an INPUT"},
      {{"geonames", "--country", "DEU", "x"}, "--country takes two-letter"},
      {{"geonames", "--country", "DE,", "x"}, "--country takes two-letter"},
      {{"geonames", "--class", "PP", "x"}, "--class takes one-letter"},
      {{"geonames", "--min-population", "-1", "x"}, "--min-population takes a whole number"},
      {{"geonames", "--min-population", "", "x"}, "--min-population takes a whole number"},
      {{"geonames", "x", "--country"}, "--country needs a value"},
      {{"geonames", "-o", "", "x"}, "-o needs a file name"},
      {{"geonames", "-o", "-", "x"}, "-o needs a file, not standard output"},
      {{"text", "--country", "DE", "x"}, "--country is an option of the geonames mode"},
      {{"text", "--verbose", "x"}, "unknown option '--verbose'"},
      // What the user typed is quoted on one line and without control characters.
      {{"text", "--bad\nname", "x"}, "unknown option '--bad name'"},
      {{"geonames", "--country", "D\x1B", "x"},
       "--country takes two-letter country codes (DE or DE,AT,CH), not 'D?'"},
      {{"text", "-", "-"}, "standard input (-) can be named only once"},
      {{"geonames", "-", "x", "--", "-"}, "standard input (-) can be named only once"},
  };
  for (const auto& [args, reason] : cases) {
    const Command command = ParseCommandLine(args);
    const auto* error = std::get_if<UsageError>(&command);
    ASSERT_TRUE(error) << reason;
    // Only the beginning is compared, so the table can leave out the rest of a message. In the
    // rows with control characters the newline has become a blank and the byte 0x1B a question
    // mark.
    EXPECT_TRUE(error->reason.starts_with(reason)) << error->reason;
  }
}

}  // namespace
}  // namespace mirelka::gazetteer
