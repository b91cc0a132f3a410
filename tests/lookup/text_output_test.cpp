// Tests of the plain text output: code page 437 as the locale's text, in large blocks,
// and a write that fails.
#include "lookup/text_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "charset/locale_code_set.hpp"
#include "console/cp437.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "tests/support/captured_output.hpp"

namespace mirelka::lookup {
namespace {

// The glyphs of a UTF-8 locale, or of one with plain ASCII.
const charset::GlyphTable& Glyphs(bool utf8) {
  static const charset::LocaleCodeSet utf8_set("UTF-8");
  static const charset::LocaleCodeSet ascii_set("");
  return utf8 ? utf8_set.Glyphs() : ascii_set.Glyphs();
}

std::string Decoded(std::string_view cp437, bool utf8) {
  std::string out(cp437.size() * kLongestGlyph + 1, '\0');
  out.resize(static_cast<std::size_t>(DecodeInto(out.data(), cp437, Glyphs(utf8)) - out.data()));
  return out;
}

// Every code is its glyph, control codes too; printable ASCII is itself in both forms.
TEST(DecodeInto, EveryCodeBecomesItsGlyph) {
  EXPECT_EQ(Decoded("Bonn 50.7 N", true), "Bonn 50.7 N");
  EXPECT_EQ(Decoded("Bonn 50.7 N", false), "Bonn 50.7 N");
  EXPECT_EQ(Decoded("K\x94ln\x01\t\xfe", true), "K\xc3\xb6ln\xe2\x98\xba\xe2\x97\x8b\xe2\x96\xa0");
  EXPECT_EQ(Decoded("\x7f", true), "\xe2\x8c\x82");  // ⌂
  for (int code = 0; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    std::string utf8;
    console::AppendUtf8(utf8, console::Cp437Glyph(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(Decoded(one, true), utf8) << code;
    EXPECT_EQ(Decoded(one, false),
              std::string(1, console::AsciiLookAlike(static_cast<std::uint8_t>(code))))
        << code;
  }
}

// Inside a run of printable ASCII, which goes through whole words at a time, every code
// at every place within a word is still found and becomes its glyph.
TEST(DecodeInto, EveryCodeInsideAPrintableRun) {
  const std::string run = "Wiesbaden, Hessen 50.08";
  for (int code = 0; code < 256; ++code) {
    std::string glyph;
    console::AppendUtf8(glyph, console::Cp437Glyph(static_cast<std::uint8_t>(code)));
    for (std::size_t at = 0; at < 17; ++at) {
      std::string line = run;
      line[at] = static_cast<char>(code);
      const std::string expected = run.substr(0, at) + glyph + run.substr(at + 1);
      EXPECT_EQ(Decoded(line, true), expected) << code << " at " << at;
    }
  }
}

TEST(TextOutput, LinesAndRawTextGoOutOnlyWhenFlushed) {
  testing::CapturedOutput out;
  TextOutput text(out.fd(), Glyphs(true));
  text.WriteLine("M\x81nchen");
  text.WriteRaw("raw \xe2\x96\xa0\n");
  text.WriteLine("");
  EXPECT_EQ(out.Text(), "");  // buffered
  text.Flush();
  EXPECT_EQ(out.Text(), "M\xc3\xbcnchen\nraw \xe2\x96\xa0\n\n");
}

// Lines far beyond the block go out whole and in order, a longer one than the buffer too.
TEST(TextOutput, LinesOfAnySizeGoOutWhole) {
  testing::CapturedOutput out;
  std::string expected;
  {
    TextOutput text(out.fd(), Glyphs(false));
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "Ort " + std::to_string(i);
      text.WriteLine(line);
      expected += line + "\n";
    }
    const std::string huge(200 * 1024, '\xfe');
    text.WriteLine(huge);
    expected += std::string(huge.size(), console::AsciiLookAlike(0xfe)) + "\n";
    text.Flush();
  }
  EXPECT_EQ(out.Text(), expected);
}

TEST(TextOutput, AFailingWriteIsAFailureAndDropsTheRest) {
  const int unwritable = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(unwritable, 0);
  TextOutput text(unwritable, Glyphs(true));
  text.WriteLine("Bonn");
  try {
    text.Flush();
    ADD_FAILURE() << "no failure";
  } catch (const failure::Failure& failure) {
    EXPECT_EQ(failure.number, failure::FailureForErrno(EBADF));
    EXPECT_EQ(failure.position, failure::site::kWritePlainOutput);
  }
  EXPECT_NO_THROW(text.Flush());  // nothing left to write
  ::close(unwritable);
}

}  // namespace
}  // namespace mirelka::lookup
