// Zip input: the member read from inside, by path and on standard input, and every way a
// zip can be wrong leaves an existing GEO.### as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"
#include "tests/tools/zip_fixtures.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::GeonamesLine;
using testing::ReadFile;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteFile;

constexpr const char* kOldGazetteer = "old gazetteer\r\n";

// Without libarchive a zip is refused with a reason; with it, a damaged one is.
TEST(ZipInput, WhatLooksLikeAZipButIsNoneIsAClearError) {
  ScratchDir dir;
  WriteFile(dir / "GEO.###", kOldGazetteer);
  WriteFile(dir / "in.zip", std::string("PK\x03\x04", 4) + "not really a zip at all");
  const auto run = RunTool({"geonames", "in.zip"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 1) << run.err;
#ifdef MIRELKA_HAVE_LIBARCHIVE
  EXPECT_NE(run.err.find("mirelka-gazetteer: in.zip: damaged or unreadable zip"), std::string::npos)
      << run.err;
#else
  EXPECT_NE(run.err.find("built without libarchive"), std::string::npos) << run.err;
#endif
  EXPECT_EQ(ReadFile(dir / "GEO.###"), kOldGazetteer);
}

#ifdef MIRELKA_HAVE_LIBARCHIVE

std::string SmallDump() {
  std::string rows;
  for (int i = 0; i < 3000; ++i) {
    rows += GeonamesLine({.name = "Ort " + std::to_string(i * 7919 % 3000)}) + "\n";
  }
  return rows + GeonamesLine({.name = "Zürich", .latitude = "47.37"}) + "\n";
}

// A zipped dump gives the same file as the dump, whichever way it comes; GeoNames'
// readme.txt beside the dump (as in DE.zip) and folders are passed over.
TEST(ZipInput, AZipGivesTheSameFileAsItsText) {
  ScratchDir dir;
  const std::string dump = SmallDump();
  WriteFile(dir / "dump.txt", dump);
  ASSERT_EQ(RunTool({"geonames", "-o", "text.###", "dump.txt"}, {.cwd = dir.path()}).exit_code, 0);
  const std::string expected = ReadFile(dir / "text.###");
  ASSERT_NE(expected.find("Z\x81rich"), std::string::npos);

  ASSERT_TRUE(testing::WriteZip(dir / "dump.zip", {{"dump.txt", dump}}));
  ASSERT_TRUE(testing::WriteZip(dir / "stored.zip", {{"dump.txt", dump}}, false));
  ASSERT_TRUE(testing::WriteZip(
      dir / "DE.zip", {{"readme.txt", "Readme for GeoNames\n"}, {"DE/", ""}, {"DE/DE.txt", dump}}));
  const struct {
    std::vector<std::string> args;
    std::string stdin_path;  // a regular file as standard input
    std::string piped;       // the bytes of a pipe as standard input
    const char* name;        // in the reports
  } cases[] = {
      {{"dump.zip"}, "/dev/null", "", "dump.zip(dump.txt)"},
      {{"stored.zip"}, "/dev/null", "", "stored.zip(dump.txt)"},
      {{"DE.zip"}, "/dev/null", "", "DE.zip(DE/DE.txt)"},
      {{"-"}, dir / "dump.zip", "", "standard input(dump.txt)"},
      {{"-"}, "", ReadFile(dir / "dump.zip"), "standard input(dump.txt)"},
      {{"-"}, "", ReadFile(dir / "DE.zip"), "standard input(DE/DE.txt)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"geonames", "-o", "zip.###"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // A bad row shows the name the reports give the member.
    const auto run = c.piped.empty()
                         ? RunTool(args, {.cwd = dir.path(), .stdin_path = c.stdin_path})
                         : testing::RunToolOnPipe(args, {.cwd = dir.path()}, c.piped);
    ASSERT_EQ(run.exit_code, 0) << c.name << "\n" << run.err;
    EXPECT_EQ(ReadFile(dir / "zip.###"), expected) << c.name;
    EXPECT_EQ(testing::SummaryCount(run.err, "lines read"), 3001) << c.name;
  }
  // Reports name the member.
  ASSERT_TRUE(testing::WriteZip(dir / "bad.zip", {{"bad.txt", dump + "bad row\n"}}));
  const auto bad = RunTool({"geonames", "-o", "zip.###", "bad.zip"}, {.cwd = dir.path()});
  EXPECT_NE(bad.err.find("bad.zip(bad.txt):3002: 1 tab-separated column, not 19"),
            std::string::npos)
      << bad.err;
}

// Several data files, none, a cut or corrupted archive: a clear error, and the old file
// stays, by path and through a pipe.
TEST(ZipInput, ZipsThatCannotBeReadLeaveTheOldFileAlone) {
  ScratchDir source;
  const std::string dump = SmallDump();
  ASSERT_TRUE(testing::WriteZip(source / "two.zip", {{"a.txt", dump}, {"b.txt", dump}}));
  ASSERT_TRUE(testing::WriteZip(source / "readme.zip", {{"readme.txt", "Readme\n"}}));
  ASSERT_TRUE(testing::WriteZip(source / "none.zip", {}));
  ASSERT_TRUE(testing::WriteZip(source / "whole.zip", {{"dump.txt", dump}}));
  const std::string whole = ReadFile(source / "whole.zip");
  std::string corrupted = whole;
  corrupted[corrupted.size() / 2] = static_cast<char>(corrupted[corrupted.size() / 2] ^ 0x55);
  const struct {
    std::string zip;
    const char* reason;  // after "NAME: "
  } cases[] = {
      {ReadFile(source / "two.zip"), "a zip of several files (a.txt, b.txt)"},
      {ReadFile(source / "readme.zip"), "no data file in the zip (only readme.txt)"},
      {ReadFile(source / "none.zip"), "no data file in the zip"},
      {whole.substr(0, whole.size() / 2), "damaged or unreadable zip"},
      {corrupted, "damaged or unreadable zip"},
  };
  for (const auto& c : cases) {
    for (const bool piped : {false, true}) {
      ScratchDir dir;
      WriteFile(dir / "GEO.###", kOldGazetteer);
      WriteFile(dir / "in.zip", c.zip);
      const auto run = piped ? testing::RunToolOnPipe({"geonames", "-"}, {.cwd = dir.path()}, c.zip)
                             : RunTool({"geonames", "in.zip"}, {.cwd = dir.path()});
      EXPECT_EQ(run.exit_code, 1) << c.reason << "\n" << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.reason << "\n" << run.err;
      EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
      EXPECT_EQ(ReadFile(dir / "GEO.###"), kOldGazetteer) << c.reason;
      EXPECT_EQ(dir.Names(), (std::vector<std::string>{"GEO.###", "in.zip"})) << c.reason;
    }
  }
}

// However many members a zip has and whatever their names hold, the reason is one line:
// the first three named, the rest counted. From a pipe the second one stops the reading.
TEST(ZipInput, TheMembersOfAZipAreNamedOnOneLine) {
  const std::string several = "a zip of several files (";
  const std::string give_one = "); give one of them, unpacked or zipped alone";
  const struct {
    std::vector<testing::ZipEntry> members;
    std::string by_path;  // the reason, after "NAME: "
    std::string piped;
  } cases[] = {
      {{{"a.txt", ""}, {"b.txt", ""}, {"c.txt", ""}, {"d.txt", ""}, {"e.txt", ""}},
       several + "a.txt, b.txt, c.txt and 2 more" + give_one,
       several + "a.txt, b.txt" + give_one},
      {{{"new\nline.txt", ""}, {"\x1B[2J.txt", ""}},
       several + "new line.txt, ?[2J.txt" + give_one,
       several + "new line.txt, ?[2J.txt" + give_one},
      {{{"a/readme.txt", ""}, {"b/readme.txt", ""}, {"c/readme.txt", ""}, {"d/readme.txt", ""}},
       "no data file in the zip (only a/readme.txt, b/readme.txt, c/readme.txt and 1 more)",
       "no data file in the zip (only a/readme.txt, b/readme.txt, c/readme.txt and 1 more)"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    ASSERT_TRUE(testing::WriteZip(dir / "in.zip", c.members));
    const auto by_path = RunTool({"geonames", "in.zip"}, {.cwd = dir.path()});
    EXPECT_EQ(by_path.err, "mirelka-gazetteer: in.zip: " + c.by_path + "\n");
    const auto piped =
        testing::RunToolOnPipe({"geonames", "-"}, {.cwd = dir.path()}, ReadFile(dir / "in.zip"));
    EXPECT_EQ(piped.err, "mirelka-gazetteer: standard input: " + c.piped + "\n");
  }
}

// The text mode reads zips the same way.
TEST(ZipInput, TextModeReadsAZipToo) {
  ScratchDir dir;
  ASSERT_TRUE(testing::WriteZip(dir / "list.zip", {{"list.txt", "Zürich\nKraków\n"}}));
  const auto run = RunTool({"text", "list.zip"}, {.cwd = dir.path()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "GEO.###"), "Z\x81rich\r\nKrak\xA2w\r\n");
}

#endif

}  // namespace
}  // namespace mirelka::gazetteer
