// The real program with its standard output away from a terminal: plain lines of text,
// failures on standard error with their status, the terminal and the keys left alone; and
// --help and --version, which leave the terminal alone wherever they are written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

class PlainOutput : public ::testing::Test {
 protected:
  PlainOutput() {
    // Control codes and code page 437 letters inside lines; LF ends no line.
    dir_.WriteFile("GEO.###",
                   "Aachen\r\nBonn\x01\tam Rhein\r\nK\x94ln\r\nBonn-Beuel\x7f\r\n"
                   "Stra\xe1"
                   "e \xfe Bonn\nmitte\r\nZwickau\r\n");
  }

  PtyOptions Options(std::vector<std::string> args, std::string locale = "LC_ALL=C.UTF-8") const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = std::move(args);
    options.cwd = dir_.path();
    options.env = {std::move(locale), "TERM=xterm", "PATH=/usr/bin:/bin"};
    options.stderr_path = ErrorPath();
    return options;
  }
  std::string OutPath() const { return dir_.path() + "/out"; }
  std::string ErrorPath() const { return dir_.path() + "/err"; }

  // Runs without any terminal; the status, standard output and standard error.
  struct Run {
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  Run RunPlain(const PtyOptions& options, const std::string& input = "/dev/null") const {
    Run run;
    run.status = RunWithFiles(options, input, OutPath());
    run.out = ReadWholeFile(OutPath());
    run.err = ReadWholeFile(ErrorPath());
    return run;
  }

  TempDir dir_;
};

TEST_F(PlainOutput, MatchingLinesAsTextInTheLocalesEncoding) {
  const struct {
    const char* locale;
    std::string out;
  } cases[] = {
      {"LC_ALL=C.UTF-8",
       "Bonn\xe2\x98\xba\xe2\x97\x8b"
       "am Rhein\nBonn-Beuel\xe2\x8c\x82\n"
       "Stra\xc3\x9f"
       "e \xe2\x96\xa0 Bonn\xe2\x97\x99mitte\n"},
      // Named but not installed: the name still tells the encoding.
      {"LC_ALL=zz_ZZ.UTF-8",
       "Bonn\xe2\x98\xba\xe2\x97\x8b"
       "am Rhein\nBonn-Beuel\xe2\x8c\x82\n"
       "Stra\xc3\x9f"
       "e \xe2\x96\xa0 Bonn\xe2\x97\x99mitte\n"},
      // Without UTF-8 the code set's own letters where it has them (ß in Latin-1), the
      // screen's printable ASCII look-alikes elsewhere.
      {"LC_ALL=C", "Bonn@oam Rhein\nBonn-Beuel^\nStrase # Bonn#mitte\n"},
      {"LC_ALL=zz_ZZ.ISO-8859-1",
       "Bonn@oam Rhein\nBonn-Beuel^\nStra\xDF"
       "e # Bonn#mitte\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const Run run = RunPlain(Options({"bonn"}, c.locale));
    EXPECT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(PlainOutput, StandardInputDoesNotMatter) {
  dir_.WriteFile("keys", "x\r\x1c");
  const std::string expected = "K\xc3\xb6ln\n";
  // /dev/null, closed, a file of keys.
  for (const std::string& input :
       {std::string("/dev/null"), std::string(), dir_.path() + "/keys"}) {
    SCOPED_TRACE(input);
    const Run run = RunPlain(Options({"k\xc3\xb6ln"}), input);
    EXPECT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(run.out, expected);
  }
  // Keys from a terminal: none is waited for, and the terminal is never touched.
  PtyOptions options = Options({"k\xc3\xb6ln"});
  options.stdout_path = OutPath();
  PtyProcess program(options);
  EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
  EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()));
  EXPECT_EQ(program.Output(), "");
  EXPECT_EQ(ReadWholeFile(OutPath()), expected);
}

TEST_F(PlainOutput, FailuresGoToStandardErrorWithTheirNumber) {
  TempDir empty;
  const std::string too_long(8175, 'a');
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool in_empty_dir;
    int status;
    std::string err;
  } cases[] = {
      {"no GEO.###",
       {"bonn"},
       true,
       53,
       "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current directory)\n"},
      {"search text too long",
       {too_long},
       false,
       15,
       "mirelka: Error 15 at pgm-ctr: 4624 (the search text is longer than 8174 bytes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = Options(c.args);
    if (c.in_empty_dir) options.cwd = empty.path();
    const Run run = RunPlain(options);
    EXPECT_EQ(run.status, std::optional<int>(c.status));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(PlainOutput, LinesBeforeAFailureAreKept) {
  dir_.WriteFile("GEO.###", "Bonn\r\nBonn-Beuel\r\n" + std::string(8175, 'x') + "\r\nBonn 3\r\n");
  const Run run = RunPlain(Options({"bonn"}));
  EXPECT_EQ(run.status, std::optional<int>(15));
  EXPECT_EQ(run.out, "Bonn\nBonn-Beuel\n");
  EXPECT_EQ(run.err,
            "mirelka: Error 15 at pgm-ctr: 4612 (a line of GEO.### is longer than 8174 bytes)\n");
}

TEST_F(PlainOutput, NoLimitOnTheNumberOfLines) {
  // The screen's count stops at 32767 (failure 6); plain lines have no count to keep.
  std::string many;
  for (int i = 0; i < 40000; ++i) many += "e\r\n";
  dir_.WriteFile("GEO.###", many);
  const Run run = RunPlain(Options({"e"}));
  EXPECT_EQ(run.status, std::optional<int>(0));
  EXPECT_EQ(run.out.size(), 80000u);
  EXPECT_EQ(run.err, "");
}

TEST_F(PlainOutput, WithoutASearchTextThereIsNoPromptToAsk) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"   "}}) {
    const Run run = RunPlain(Options(args));
    EXPECT_EQ(run.status, std::optional<int>(2));
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("mirelka: no search text"), std::string::npos) << run.err;
  }
}

TEST_F(PlainOutput, ClosedPipeEndsByTheSignalOrAsAFailure) {
  // As in any pipeline whose reader has gone: SIGPIPE, unless the starter ignores it.
  PtyOptions options = Options({"bonn"});
  options.stdout_closed_pipe = true;
  {
    PtyProcess program(options);
    EXPECT_EQ(program.WaitExit(), std::optional<int>(128 + SIGPIPE));
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()));
  }
  options.ignored_signals = {SIGPIPE};
  PtyProcess program(options);
  EXPECT_EQ(program.WaitExit(), std::optional<int>(75));
  EXPECT_EQ(ReadWholeFile(ErrorPath()),
            "mirelka: Error 75 at pgm-ctr: 5392 (standard output cannot be written)\n");
}

// Output that takes nothing: a full device, or none at all (`mirelka e >&-`), found before
// the scan (no gazetteer is needed to tell).
TEST_F(PlainOutput, OutputThatTakesNothingIsAWriteFailure) {
  const std::string report =
      "mirelka: Error 75 at pgm-ctr: 5392 (standard output cannot be written)\n";
  for (const char* output : {"/dev/full", ""}) {
    SCOPED_TRACE(output);
    const PtyOptions options = Options({"e"});
    EXPECT_EQ(RunWithFiles(options, "/dev/null", output), std::optional<int>(75));
    EXPECT_EQ(ReadWholeFile(ErrorPath()), report);
  }
  std::filesystem::remove(dir_.path() + "/GEO.###");
  EXPECT_EQ(RunWithFiles(Options({"e"}), "/dev/null", ""), std::optional<int>(75));
  EXPECT_EQ(ReadWholeFile(ErrorPath()), report);
}

TEST_F(PlainOutput, OptionsOnlyAsTheWholeCommandLine) {
  dir_.WriteFile("GEO.###", "--help me\r\n-h\r\n--version\r\nBonn\r\n");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] =
      {
          {{"-h"}, "--help me\n-h\n"},     {{"--help", "me"}, "--help me\n"},
          {{"--HELP"}, "--help me\n"},     {{"--version", "--help"}, ""},
          {{" --version"}, "--version\n"},  // leading blanks go: a search for --VERSION
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Run run = RunPlain(Options(c.args));
    EXPECT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(run.out, c.out);
  }
  const Run version = RunPlain(Options({"--version"}));
  EXPECT_EQ(version.out, "mirelka " MIRELKA_EXPECTED_VERSION "\n");
}

TEST_F(PlainOutput, HelpAndVersionLeaveTheTerminalAlone) {
  TempDir empty;  // no GEO.### needed
  const struct {
    const char* arg;
    const char* locale;
    std::string text;
  } cases[] = {
      {"--help", "LC_ALL=C.UTF-8", "\"\xe2\x96\xa0 TASTE \xe2\x96\xa0\""},
      {"--help", "LC_ALL=C", "\"# TASTE #\""},
      {"--version", "LC_ALL=C.UTF-8", "mirelka " MIRELKA_EXPECTED_VERSION "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.arg) + " " + c.locale);
    PtyOptions options = Options({c.arg}, c.locale);
    options.cwd = empty.path();
    options.stderr_path.clear();
    PtyProcess program(options);
    EXPECT_EQ(program.WaitExit(), std::optional<int>(0));
    EXPECT_TRUE(SameSettings(program.SettingsBefore(), program.SettingsNow()));
    const std::string& out = program.Output();
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
    for (const char ch : out) {
      const auto byte = static_cast<unsigned char>(ch);
      ASSERT_TRUE(byte >= 0x20 || ch == '\r' || ch == '\n') << "control byte " << int{byte};
      if (std::string_view(c.locale) == "LC_ALL=C") {
        ASSERT_LT(byte, 0x80);
      }
    }
  }
}

// Plain output and --help sound no tone, so the sound library is never loaded: the dynamic
// loader's own report of every library it maps names none of it.
TEST_F(PlainOutput, LoadsNoSoundLibrary) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"bonn"}, std::vector<std::string>{"--help"}}) {
    PtyOptions options = Options(args);
    options.env.push_back("LD_DEBUG=files");
    const Run run = RunPlain(options);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_NE(run.err.find("libc.so"), std::string::npos) << "no loader report: " << run.err;
    EXPECT_EQ(run.err.find("libasound"), std::string::npos) << args[0];
  }
}

}  // namespace
}  // namespace mirelka::testing
