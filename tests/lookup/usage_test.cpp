// Tests of the answers to --help and --version: which command lines ask for them, what is
// written, and a write that fails.
#include "lookup/usage.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "charset/locale_code_set.hpp"
#include "failure/catalogue.hpp"
#include "failure/system_errors.hpp"
#include "lookup/failure_report.hpp"
#include "tests/support/captured_output.hpp"

namespace mirelka::lookup {
namespace {

// The glyphs of a UTF-8 locale, or of one with plain ASCII.
const charset::GlyphTable& Glyphs(bool utf8) {
  static const charset::LocaleCodeSet utf8_set("UTF-8");
  static const charset::LocaleCodeSet ascii_set("");
  return utf8 ? utf8_set.Glyphs() : ascii_set.Glyphs();
}

TEST(RequestedInformation, OnlyTheWholeCommandLineAsks) {
  const struct {
    std::vector<const char*> argv;
    std::optional<Information> asked;
  } cases[] = {
      {{"mirelka", "--help"}, Information::kHelp},
      {{"mirelka", "--version"}, Information::kVersion},
      {{"mirelka"}, std::nullopt},
      {{"mirelka", "-h"}, std::nullopt},
      {{"mirelka", "--HELP"}, std::nullopt},
      {{"mirelka", "--help", "bonn"}, std::nullopt},  // a search text of two words
      {{"mirelka", "bonn", "--version"}, std::nullopt},
      {{"mirelka", "--help "}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RequestedInformation(static_cast<int>(c.argv.size()), c.argv.data()), c.asked)
        << c.argv.size() << " " << c.argv.back();
  }
}

TEST(ShowInformation, VersionIsOneLine) {
  testing::CapturedOutput out;
  testing::CapturedOutput err;
  EXPECT_EQ(ShowInformation(Information::kVersion, "1.2.3", out.fd(), err.fd(), Glyphs(true)), 0);
  EXPECT_EQ(out.Text(), "mirelka 1.2.3\n");
  EXPECT_EQ(err.Text(), "");
}

// The usage names the gazetteer's facts, and its code page 437 bytes are written as the
// locale's text: the small block in UTF-8, or its ASCII look-alike.
TEST(ShowInformation, HelpIsTheLocalesTextWithTheFormatsFacts) {
  for (const bool utf8 : {true, false}) {
    testing::CapturedOutput out;
    testing::CapturedOutput err;
    EXPECT_EQ(ShowInformation(Information::kHelp, "1.2.3", out.fd(), err.fd(), Glyphs(utf8)), 0);
    const std::string help = out.Text();
    EXPECT_EQ(help.rfind("usage: mirelka [TEXT...]\n\n", 0), 0u) << help;
    EXPECT_NE(help.find("gazetteer GEO.### in the current directory"), std::string::npos);
    EXPECT_NE(help.find("15 a text over 8174 bytes, 53 no GEO.### here"), std::string::npos);
    EXPECT_EQ(help.find('{'), std::string::npos) << help;
    EXPECT_EQ(help.find('\xfe'), std::string::npos);
    const bool has_block = help.find("at \"\xe2\x96\xa0 TASTE \xe2\x96\xa0\"") != std::string::npos;
    EXPECT_EQ(has_block, utf8);
    if (!utf8) {
      for (const char c : help) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << static_cast<int>(c);
      }
    }
    EXPECT_TRUE(help.ends_with("More in the manual: man mirelka.\n"));
    EXPECT_EQ(err.Text(), "");
  }
}

TEST(ShowInformation, AFailingWriteIsReportedAndIsTheExitStatus) {
  const int unwritable = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(unwritable, 0);
  testing::CapturedOutput err;
  const int number = failure::FailureForErrno(EBADF);
  EXPECT_EQ(ShowInformation(Information::kVersion, "1.2.3", unwritable, err.fd(), Glyphs(true)),
            number);
  EXPECT_EQ(err.Text(), FailureLine({number, failure::site::kWritePlainOutput}));
  ::close(unwritable);
}

}  // namespace
}  // namespace mirelka::lookup
