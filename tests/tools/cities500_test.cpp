// The converter on a real GeoNames dump, cities500.txt, where it has been fetched
// (scripts/fetch-cities500.sh); skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/tools/tools_fixtures.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::ScratchDir;

// Where fetch-cities500.sh puts it.
std::string Cities500Path() {
  if (const char* file = std::getenv("MIRELKA_CITIES500")) return file;
  if (const char* cache = std::getenv("MIRELKA_DATA_CACHE"))
    return std::string(cache) + "/cities500.txt";
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"))
    return std::string(xdg) + "/mirelka/cities500.txt";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.cache/mirelka/cities500.txt";
}

// The first line of `text` that starts with `start`, with its line end.
std::string LineStartingWith(const std::string& text, const std::string& start) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    if (text.compare(at, start.size(), start) == 0) return text.substr(at, end + 2 - at);
    at = end + 2;
  }
  return "";
}

TEST(RealGeonamesDump, Cities500WorldAndGermany) {
  const std::string dump = Cities500Path();
  if (::access(dump.c_str(), R_OK) != 0) {
    GTEST_SKIP() << dump << " is not there; scripts/fetch-cities500.sh fetches it";
  }
  ScratchDir dir;
  const auto world = RunTool({"geonames", dump}, {.cwd = dir.path()});
  ASSERT_EQ(world.exit_code, 0) << world.err;
  const std::string gazetteer = ReadFile(dir / "GEO.###");
  std::size_t lines = 0;
  std::size_t at = 0;
  for (; at < gazetteer.size(); ++lines) {
    const std::size_t end = gazetteer.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " has no CR LF";
    ASSERT_LE(end - at, 74u) << "line " << lines + 1;
    for (std::size_t i = at; i < end; ++i) {
      const auto byte = static_cast<unsigned char>(gazetteer[i]);
      ASSERT_TRUE(byte >= 0x20 && byte != 0x7F) << "control byte in line " << lines + 1;
    }
    at = end + 2;
  }
  EXPECT_GT(lines, 199000u);
  EXPECT_LE(lines, 199568u);
  EXPECT_EQ(LineStartingWith(gazetteer, "Timbuktu "),
            "Timbuktu                                16\xF8"
            "46' N   3\xF8"
            "00' W\r\n");

  // mirelka finds it, shown in UTF-8 on the screen.
  const std::string screen = dir.path() + ".screen";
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
  EXPECT_EQ(bonn,
            "Bonn                                    50\xF8"
            "44' N   7\xF8"
            "06' E\r\n");
  EXPECT_EQ(bonn, LineStartingWith(ReadFile(MIRELKA_SOURCE_DIR "/sample/GEO.###"), "Bonn "));
}

}  // namespace
}  // namespace mirelka::gazetteer
