// The converter on a real GeoNames dump, cities500.txt, where it has been fetched
// (scripts/fetch-cities500.sh); skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"
#include "tests/tools/zip_fixtures.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::ScratchDir;

// Where fetch-cities500.sh puts it.
std::string Cities500Path() {
  // The first variable that is set wins, even if no file is there; the later ones are not tried as
  // a fallback. This one names the file itself, the next two name directories above it.
  if (const char* file = std::getenv("MIRELKA_CITIES500")) return file;
  if (const char* cache = std::getenv("MIRELKA_DATA_CACHE"))
    return std::string(cache) + "/cities500.txt";
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"))
    return std::string(xdg) + "/mirelka/cities500.txt";
  // Without HOME the path begins at "/.cache". The null check is needed because a std::string must
  // not be built from a null pointer.
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/mirelka/cities500.txt";
}

// The first line of `text` that starts with `start`, with its line end.
std::string LineStartingWith(const std::string& text, const std::string& start) {
  // `at` only ever stands at the beginning of a line, so `start` in the middle of a line does not
  // match. A last line without CR LF is not looked at.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    if (text.compare(at, start.size(), start) == 0) return text.substr(at, end + 2 - at);
    at = end + 2;
  }
  // An empty result means that no line matched. Two failed searches compare equal, so a caller
  // that compares two results must also pin one of them to known text.
  return "";
}

// mirelka's plain output (standard output not a terminal) for `text` in `dir`, in UTF-8.
std::string Lookup(const ScratchDir& dir, const std::string& text) {
  // The output goes beside the scratch directory, not into it, so it does not turn up among the
  // directory's files and has to be unlinked by hand below.
  const std::string out = dir.path() + ".lookup";
  // The command changes into `dir` so that mirelka reads the GEO.### written there. `text` stands
  // between single quotes for the shell and so must not contain one. Standard error lands in the
  // same file, which is why callers search the result and do not compare it whole.
  const std::string command = "cd '" + dir.path() + "' && LC_ALL=C.UTF-8 '" MIRELKA_BINARY "' '" +
                              text + "' </dev/null >'" + out + "' 2>&1";
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. A search
  // without a hit, as for "minga" below, must exit with 0 too.
  EXPECT_EQ(std::system(command.c_str()), 0) << text;
  std::string shown = ReadFile(out);
  ::unlink(out.c_str());
  return shown;
}

// A macro, not a function: GTEST_SKIP returns from the function it stands in, and from a helper
// that would leave the test itself running.
#define SKIP_WITHOUT_CITIES500(dump)                                                  \
  if (::access((dump).c_str(), R_OK) != 0) {                                          \
    GTEST_SKIP() << (dump) << " is not there; scripts/fetch-cities500.sh fetches it"; \
  }

TEST(RealGeonamesDump, Cities500WorldAndGermany) {
  const std::string dump = Cities500Path();
  SKIP_WITHOUT_CITIES500(dump);
  ScratchDir dir;
  const auto world = RunTool({"geonames", dump}, {.cwd = dir.path()});
  ASSERT_EQ(world.exit_code, 0) << world.err;
  // The places whose names cannot fit a line are named, with their geonameids.
  EXPECT_EQ(testing::SummaryCount(world.err, "line over 74 bytes, skipped"), 6) << world.err;
  // Six entries, matching the count above. The first is checked with its reason, the others only
  // by geonameid and name. The last name has quotation marks of its own, which are reported
  // unescaped.
  for (const char* place :
       {"place 8580970 \"Ricardo Maz\u00F3n Guerrero (Colonia Baja California el Polvor\u00EDn)\" "
        "skipped: its line would be over 74 bytes",
        "place 8858735 \"Valle Huej\u00FAcar (Fraccionamiento Popular) [Fraccionamiento]\"",
        "place 8859241 \"Colonia Ecol\u00F3gica Asociaci\u00F3n de Lucha Social (Lucha Social)\"",
        "place 8861609 \"Fraccionamiento Villa Tzipekua (Fraccionamiento Erandeni 3)\"",
        "place 8862179 \"Unidad Familiar Confederaci\u00F3n de Trabajadores Campesinos\"",
        "place 11189102 \"Poselok Turisticheskogo pansionata \"Klyazminskoe "
        "vodohranilische\"\""}) {
    EXPECT_NE(world.err.find(place), std::string::npos) << place << "\n" << world.err;
  }
  // Six reports must all be shown; this line would mean that some were only counted.
  EXPECT_EQ(world.err.find("more places skipped"), std::string::npos) << world.err;
  const std::string gazetteer = ReadFile(dir / "GEO.###");
  std::size_t lines = 0;
  std::size_t at = 0;
  // Each pass takes one line. The fatal check on `end` must come first, since the arithmetic after
  // it would go wrong with npos. `end - at` leaves out the CR LF, so the 74 bytes are the line's
  // text alone.
  for (; at < gazetteer.size(); ++lines) {
    const std::size_t end = gazetteer.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " has no CR LF";
    ASSERT_LE(end - at, 74u) << "line " << lines + 1;
    for (std::size_t i = at; i < end; ++i) {
      // Without the cast, the degree sign 0xF8 would be negative where char is signed, and would
      // fail the test for control bytes.
      const auto byte = static_cast<unsigned char>(gazetteer[i]);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte in line " << lines + 1;
    }
    at = end + 2;
  }
  EXPECT_GT(lines, 199000u);
  EXPECT_LE(lines, 199568u);
  // The name is padded to 40 columns. The literals are split after \xF8 because a hex escape takes
  // in every hex digit that follows, here the "46" of the minutes. The blank after the name keeps
  // longer names that begin the same from matching.
  EXPECT_EQ(LineStartingWith(gazetteer, "Timbuktu "),
            "Timbuktu                                16\xF8"
            "46' N   3\xF8"
            "00' W\r\n");

  // mirelka finds it, shown in UTF-8 on the screen.
  const std::string screen = dir.path() + ".screen";
  // The search is in lower case while the line has a capital. Unlike in Lookup, no locale is set
  // here, so the inherited one applies.
  const std::string command =
      "cd '" + dir.path() + "' && '" MIRELKA_BINARY "' timbuktu </dev/null >'" + screen + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string shown = ReadFile(screen);
  ::unlink(screen.c_str());
  EXPECT_NE(shown.find("Timbuktu"), std::string::npos);
  EXPECT_NE(shown.find("16\u00B046' N   3\u00B000' W"), std::string::npos);

  // Germany alone: the line for Bonn is the sample's, byte for byte.
  const auto germany =
      RunTool({"geonames", "--country", "DE", "-o", "DE.###", dump}, {.cwd = dir.path()});
  ASSERT_EQ(germany.exit_code, 0) << germany.err;
  const std::string bonn = LineStartingWith(ReadFile(dir / "DE.###"), "Bonn ");
  // The literal pins the line before the comparison with the sample: if "Bonn " were missing from
  // both files, the two empty strings would be equal there.
  EXPECT_EQ(bonn,
            "Bonn                                    50\xF8"
            "44' N   7\xF8"
            "06' E\r\n");
  EXPECT_EQ(bonn, LineStartingWith(ReadFile(MIRELKA_SOURCE_DIR "/sample/GEO.###"), "Bonn "));
}

// A small alternate-names table in GeoNames' format, with the real geonameids of
// cities500.txt, and among the names a colloquial, a historic, a link and an airport code.
std::string GermanNames() {
  // Seven places, each with one German name that should win. Minga and Vindobona come before the
  // right name, so taking the first "de" row would fail; Beijing is short and must lose to the
  // preferred Peking.
  const testing::AlternateName rows[] = {
      {"2867714", "en", "Munich", true},
      {"2867714", "de", "Minga", false, false, true},
      {"2867714", "link", "https://de.wikipedia.org/wiki/M%C3%BCnchen"},
      {"2867714", "de", "M\u00FCnchen", true},
      {"2761369", "de", "Vindobona", false, false, false, true},
      {"2761369", "de", "Wien", true},
      {"3067696", "cs", "Praha", true},
      {"3067696", "de", "Prag", true},
      {"3169070", "de", "Rom", true},
      {"3173435", "it", "Milano", true},
      {"3173435", "de", "Mailand", true},
      {"756135", "pl", "Warszawa", true},
      {"756135", "de", "Warschau", true},
      {"1816670", "iata", "PEK"},
      {"1816670", "de", "Peking", true},
      {"1816670", "de", "Beijing", false, true},
  };
  std::string table;
  for (const auto& row : rows) table += testing::AlternateNameLine(row) + "\n";
  return table;
}

TEST(RealGeonamesDump, Cities500InGerman) {
  const std::string dump = Cities500Path();
  SKIP_WITHOUT_CITIES500(dump);
  ScratchDir dir;
  testing::WriteFile(dir / "names.txt", GermanNames());
  const struct {
    const char* search;
    const char* line;  // in UTF-8, as mirelka shows it
  } cities[] = {
      {"m\u00FCnchen", "M\u00FCnchen                                 48\u00B008' N  11\u00B035' E"},
      {"wien", "Wien                                    48\u00B013' N  16\u00B022' E"},
      {"prag", "Prag                                    50\u00B005' N  14\u00B025' E"},
      {"rom", "Rom                                     41\u00B054' N  12\u00B031' E"},
      {"mailand", "Mailand                                 45\u00B028' N   9\u00B011' E"},
      {"warschau", "Warschau                                52\u00B014' N  21\u00B001' E"},
      {"peking", "Peking                                  39\u00B054' N 116\u00B024' E"},
  };
  const std::string munich =
      "Munich                                  48\u00B008' N  11\u00B035' E\n";
  // Both runs write GEO.### in the same directory, so the second replaces the first one's result
  // before its lookups.
  for (const bool keep_names : {false, true}) {
    std::vector<std::string> args = {"geonames",          "--language", "de",
                                     "--alternate-names", "names.txt",  dump};
    // Inserted after "geonames", since the mode has to stay the first argument.
    if (keep_names) args.insert(args.begin() + 1, "--keep-names");
    const auto run = RunTool(args, {.cwd = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // One for each geonameid in GermanNames, whether or not the original names are kept.
    EXPECT_EQ(testing::SummaryCount(run.err, "places named in de"), 7) << run.err;
    for (const auto& city : cities) {
      // The line feed after the line makes sure that nothing follows the longitude.
      EXPECT_NE(Lookup(dir, city.search).find(std::string(city.line) + "\n"), std::string::npos)
          << city.search;
    }
    // The city's own name is a line of its own only with --keep-names.
    EXPECT_EQ(Lookup(dir, "munich").find(munich) != std::string::npos, keep_names);
    // Minga is colloquial, so it must not lead to Munich's coordinates in either run.
    EXPECT_EQ(Lookup(dir, "minga").find("48\u00B008' N  11\u00B035' E"), std::string::npos);
  }
}

#ifdef MIRELKA_HAVE_LIBARCHIVE
// cities500.zip, the same text zipped, gives the same GEO.### by path and on standard
// input; the zip cut short is an error that leaves the file as it was.
TEST(RealGeonamesDump, Cities500Zipped) {
  const std::string dump = Cities500Path();
  SKIP_WITHOUT_CITIES500(dump);
  ScratchDir dir;
  ASSERT_TRUE(testing::WriteZip(dir / "cities500.zip", {{"cities500.txt", ReadFile(dump)}}));
  // The conversion of the plain text is the reference for both zipped runs, and text.### is used
  // again below as the old file that must survive.
  ASSERT_EQ(RunTool({"geonames", "-o", "text.###", dump}, {.cwd = dir.path()}).exit_code, 0);
  const std::string expected = ReadFile(dir / "text.###");
  const auto by_path =
      RunTool({"geonames", "-o", "path.###", "cities500.zip"}, {.cwd = dir.path()});
  ASSERT_EQ(by_path.exit_code, 0) << by_path.err;
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files, each of many thousand
  // lines, on a mismatch.
  EXPECT_TRUE(ReadFile(dir / "path.###") == expected);
  // A report from inside a zip names the archive, the entry in brackets, and the line number
  // within that entry.
  EXPECT_NE(by_path.err.find("cities500.zip(cities500.txt):130115: place 8580970"),
            std::string::npos)
      << by_path.err;
  const std::string zip = ReadFile(dir / "cities500.zip");
  // A pipe cannot be sought in, so here the zip has to be read from front to back.
  const auto piped =
      testing::RunToolOnPipe({"geonames", "-o", "pipe.###", "-"}, {.cwd = dir.path()}, zip);
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(ReadFile(dir / "pipe.###") == expected);

  // A zip has its central directory at the end, so cutting off the last third removes that and
  // part of the compressed data.
  testing::WriteFile(dir / "cut.zip", zip.substr(0, zip.size() * 2 / 3));
  const auto cut = RunTool({"geonames", "-o", "text.###", "cut.zip"}, {.cwd = dir.path()});
  EXPECT_EQ(cut.exit_code, 1);
  EXPECT_NE(cut.err.find("cut.zip: damaged or unreadable zip"), std::string::npos) << cut.err;
  const auto cut_piped = testing::RunToolOnPipe({"geonames", "-o", "text.###", "-"},
                                                {.cwd = dir.path()}, ReadFile(dir / "cut.zip"));
  EXPECT_EQ(cut_piped.exit_code, 1);
  EXPECT_NE(cut_piped.err.find("standard input(cities500.txt): damaged or unreadable zip"),
            std::string::npos)
      << cut_piped.err;
  // Checked after both failed runs, since both were told to write to text.###: neither may have
  // replaced it, even though two thirds of the input could be read.
  EXPECT_TRUE(ReadFile(dir / "text.###") == expected);
}
#endif

}  // namespace
}  // namespace mirelka::gazetteer
