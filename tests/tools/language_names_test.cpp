// Names in a language from the alternate-names table: which name is taken, --keep-names,
// places that only a name from the table can keep, reports, the table's forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"
#include "tests/tools/zip_fixtures.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::AlternateName;
using testing::AlternateNameLine;
using testing::GeonamesLine;
using testing::ReadFile;
using testing::RunTool;
using testing::ScratchDir;
using testing::SummaryCount;
using testing::WriteFile;

// Runs the whole tool in a scratch directory and compares the file it writes, its messages and its
// summary counts with what the input should give. Dump and Table belong together: the ids in the
// table point at rows of the dump, and the expected lines, row numbers and counts all follow from
// both, so a row added to either changes them. Line builds the expected output.
const std::string kLongName = "Ort mit einem Namen, der keine Zeile von 74 Bytes hat, lang";
// The position shared by all places here, since no row of Dump sets coordinates and GeonamesLine
// fills in its own. The literals are cut so that \xF8 doesn't swallow the 30.
const std::string kAt =
    " 1\xF8"
    "30' N   2\xF8"
    "30' E\r\n";

std::string Line(const std::string& name) {
  // "Rom" gets 37 spaces; a name of 40 bytes or more gets one. The test on the size also keeps the
  // unsigned subtraction from wrapping. The name must already be in code page 437, as its bytes
  // are counted.
  return name + std::string(name.size() < 40 ? 40 - name.size() : 1, ' ') + kAt;
}

// kLongName has 59 bytes, so its line would take 59 + 1 + 18 = 78. Places 400 and 500 therefore
// can't keep their own names or fall back to the asciiname; only 400 has a name in the table.
std::string Dump() {
  return GeonamesLine({.id = "100", .name = "Munich"}) + "\n" +
         GeonamesLine({.id = "200", .name = "Vienna"}) + "\n" +
         GeonamesLine({.id = "300", .name = "Rome"}) + "\n" +
         GeonamesLine({.id = "400", .name = kLongName, .ascii = kLongName}) + "\n" +
         GeonamesLine({.id = "500", .name = kLongName + " 2", .ascii = kLongName}) + "\n" +
         GeonamesLine({.id = "600", .name = "Prague"}) + "\n" +
         GeonamesLine({.id = "700", .name = "Anderswo", .country = "AT"}) + "\n" +
         GeonamesLine({.id = "x", .name = "Ohne Nummer"}) + "\n";
}

std::string Table() {
  // The flags after the name are, in order, preferred, short, colloquial and historic.
  const AlternateName rows[] = {
      {"100", "de", "Minga", false, false, true},             // colloquial: never
      {"100", "de", "Muenchen"},                              // beaten by the preferred one
      {"100", "en", "Munich", true},                          // another language
      {"100", "de", "München", true},                         // taken
      {"100", "de", "Mnch", true, true},                      // short: after the full name
      {"100", "de", "北京", true},                            // no form in code page 437
      {"100", "de", kLongName, true},                         // over the line
      {"200", "de", "Vindobona", true, false, false, true},   // historic: never
      {"200", "de", "Wien", false, true},                     // short
      {"200", "de", "Stadt Wien"},                            // taken: the full name
      {"300", "DE", "Rom"},                                   // codes in capitals alike
      {"300", "it", "Roma", true},                            //
      {"400", "de", "Kurzort"},                               // saves a place
      {"600", "link", "https://de.wikipedia.org/wiki/Prag"},  // not a name
      {"600", "iata", "PRG"},                                 // not a name
      {"600", "de-CH", "Prag"},                               // a language of its own
      {"700", "de", "Wegort"},                                // a place left out
      {"999", "de", "Nirgendwo"},                             // not in the dump
  };
  std::string table;
  for (const auto& row : rows) table += AlternateNameLine(row) + "\n";
  return table + "bad row\n" + AlternateNameLine({"300", "de", "Bad \xFF"}) + "\n";
}

TEST(LanguageNames, EachPlaceGetsItsBestNameInTheLanguage) {
  for (const bool keep_names : {false, true}) {
    ScratchDir dir;
    WriteFile(dir / "dump.txt", Dump());
    WriteFile(dir / "names.txt", Table());
    std::vector<std::string> args = {"geonames", "--country",         "DE",        "--language",
                                     "de",       "--alternate-names", "names.txt", "dump.txt"};
    // The option goes in after the mode, which stays the first argument.
    if (keep_names) args.insert(args.begin() + 1, "--keep-names");
    const auto run = RunTool(args, {.cwd = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Lines are sorted by name, not in dump order. München comes before Munich although its byte
    // \x81 is greater than 'u', so a plain comparison of bytes would fail here.
    std::string expected = Line("Kurzort") + Line("M\x81nchen");
    if (keep_names) expected += Line("Munich");
    expected += Line("Prague") + Line("Rom");
    if (keep_names) expected += Line("Rome");
    expected += Line("Stadt Wien");
    if (keep_names) expected += Line("Vienna");
    EXPECT_EQ(ReadFile(dir / "GEO.###"), expected);

    for (const std::string& reported : std::vector<std::string>{
             "dump.txt:8: geonameid \"x\" is not a whole number",
             "names.txt:19: 1 tab-separated column, not 10",
             "names.txt:20: invalid UTF-8",
             "dump.txt:5: place 500 \"" + kLongName +
                 " 2\" skipped: its line would be over 74 bytes\n",
         }) {
      EXPECT_NE(run.err.find(reported), std::string::npos) << reported << "\n" << run.err;
    }
    // Kurzort saves this place, so its own name being too long is not reported, even with
    // --keep-names.
    EXPECT_EQ(run.err.find("place 400"), std::string::npos) << run.err;
    // The 20 names read include both bad rows. The 11 in de are six for place 100, three for 200
    // and one each for 300 and 400. Only three own names can be kept beside them, because that of
    // 400 doesn't fit; hence 5 + 3 = 8 lines.
    const std::pair<const char*, long> counts[] = {
        {"geonameid not a whole number", 1},
        {"left out by the filters", 1},
        {"line over 74 bytes, skipped", 1},
        {"alternate names read", 20},
        {"names in de of the places kept", 11},
        {"colloquial or historic, not taken", 2},
        {"no form in code page 437 or over 55 bytes, not taken", 2},
        {"places named in de", 4},
        {"their own names kept beside, as lines of their own", keep_names ? 3 : -1},
        {"lines written", keep_names ? 8 : 5},
    };
    for (const auto& [label, count] : counts) {
      EXPECT_EQ(SummaryCount(run.err, label), count) << label << "\n" << run.err;
    }
  }
}

// The table by path, zipped, or on standard input, and before or after the dump on the
// command line: the same file.
TEST(LanguageNames, TheTableInEveryForm) {
  ScratchDir dir;
  WriteFile(dir / "dump.txt", Dump());
  WriteFile(dir / "names.txt", Table());
  const auto reference = RunTool(
      {"geonames", "--language=de", "--alternate-names=names.txt", "-o", "ref.###", "dump.txt"},
      {.cwd = dir.path()});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  struct Case {
    std::vector<std::string> args;
    // A case that reads no standard input gets an empty one.
    std::string stdin_path = "/dev/null";
  };
  std::vector<Case> cases = {
      {{"dump.txt", "--language", "de", "--alternate-names", "-"}, dir / "names.txt"},
      {{"--alternate-names", "names.txt", "--language", "DE", "-"}, dir / "dump.txt"},
  };
#ifdef MIRELKA_HAVE_LIBARCHIVE
  // The table is the second entry, so taking the first one in the archive would fail.
  ASSERT_TRUE(testing::WriteZip(dir / "names.zip", {{"iso-languagecodes.txt", "ISO 639-3\n"},
                                                    {"alternateNamesV2.txt", Table()}}));
  cases.push_back({{"--language", "de", "--alternate-names", "names.zip", "dump.txt"}});
  // Standard input has no file name, so the zip must be told by its content.
  cases.push_back({{"--language", "de", "--alternate-names", "-", "dump.txt"}, dir / "names.zip"});
#endif
  for (const auto& c : cases) {
    std::vector<std::string> args = {"geonames", "-o", "out.###"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunTool(args, {.cwd = dir.path(), .stdin_path = c.stdin_path});
    // out.### is shared by all cases; without this check a failed run could be compared by the
    // file of the case before.
    ASSERT_EQ(run.exit_code, 0) << c.args[0] << "\n" << run.err;
    EXPECT_EQ(ReadFile(dir / "out.###"), ReadFile(dir / "ref.###")) << c.args[0];
  }
}

TEST(LanguageNames, UsageAndTableErrors) {
  // Exit code 2 is for a wrong command line, 1 for a table that can't be opened or is empty.
  const struct {
    std::vector<std::string> args;
    const char* reason;
    int exit_code;
  } cases[] = {
      {{"geonames", "--language", "de", "dump.txt"}, "--language needs --alternate-names", 2},
      {{"geonames", "--alternate-names", "names.txt", "dump.txt"},
       "--alternate-names needs --language",
       2},
      {{"geonames", "--keep-names", "dump.txt"}, "--keep-names goes with --language", 2},
      {{"geonames", "--keep-names=yes", "dump.txt"}, "--keep-names takes no value", 2},
      {{"geonames", "--language", "iata", "--alternate-names", "names.txt", "dump.txt"},
       "not a language",
       2},
      {{"geonames", "--language", "deutsch", "--alternate-names", "names.txt", "dump.txt"},
       "--language takes a language code",
       2},
      {{"geonames", "--language", "de", "--alternate-names", "-", "-"},
       "standard input (-) can be named only once",
       2},
      {{"text", "--language", "de", "dump.txt"}, "--language is an option of the geonames mode", 2},
      {{"geonames", "--language", "de", "--alternate-names", "missing.txt", "dump.txt"},
       "cannot open missing.txt",
       1},
      {{"geonames", "--language", "de", "--alternate-names", "empty.txt", "dump.txt"},
       "empty.txt: empty input",
       1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // An output file from an earlier run must survive every one of these errors unchanged.
    WriteFile(dir / "GEO.###", "old\r\n");
    WriteFile(dir / "dump.txt", Dump());
    WriteFile(dir / "names.txt", Table());
    WriteFile(dir / "empty.txt", "");
    const auto run = RunTool(c.args, {.cwd = dir.path()});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.reason << "\n" << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.reason << "\n" << run.err;
    EXPECT_EQ(ReadFile(dir / "GEO.###"), "old\r\n") << c.reason;
  }
}

// The report names the first skipped places, then counts the rest.
TEST(SkippedPlaces, AreNamedUpToALimit) {
  ScratchDir dir;
  std::string dump = GeonamesLine({.name = "Bleibt"}) + "\n";
  for (int i = 1; i <= 25; ++i) {
    dump += GeonamesLine(
                {.id = std::to_string(1000 + i), .name = kLongName + "\x01", .ascii = kLongName}) +
            "\n";
  }
  WriteFile(dir / "dump.txt", dump);
  const auto run = RunTool({"geonames", "dump.txt"}, {.cwd = dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string expected;
  for (int i = 1; i <= 20; ++i) {
    // A control character in the name is shown as '?'.
    expected += "mirelka-gazetteer: dump.txt:" + std::to_string(i + 1) + ": place " +
                std::to_string(1000 + i) + " \"" + kLongName +
                "?\" skipped: its line would be over 74 bytes\n";
  }
  expected += "mirelka-gazetteer: 5 more places skipped, not shown\n";
  // The reports come first, in dump order, with the summary behind them.
  EXPECT_TRUE(run.err.starts_with(expected)) << run.err;
  // The summary counts all 25, not just the 20 that were named.
  EXPECT_EQ(SummaryCount(run.err, "line over 74 bytes, skipped"), 25);
}

}  // namespace
}  // namespace mirelka::gazetteer
