// The converter as a program: files written whole or not at all, reports, exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/tools_fixtures.hpp"

namespace mirelka::gazetteer {
namespace {

using testing::GeonamesLine;
using testing::ReadFile;
using testing::RunTool;
using testing::ScratchDir;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Put in place before a run and compared byte for byte after it, to tell an untouched output from
// a replaced one.
constexpr const char* kOldGazetteer = "old gazetteer\r\n";

TEST(GazetteerTool, TextLinesBecomeCp437WithCrLf) {
  ScratchDir dir;
  // Four kinds of line in one input: ended by LF, ended by CR LF, empty, and a last one with no
  // line end at all.
  WriteFile(dir / "places.txt", "Zürich\nKraków\r\n\n北京");
  const auto run = RunTool({"text", "places.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The CR LF of the input is not doubled, the empty line is kept and the last line gets its line
  // end. Characters that code page 437 lacks become one question mark each, not one per UTF-8
  // byte.
  EXPECT_EQ(ReadFile(dir / "GEO.###"), "Z\x81rich\r\nKrak\xA2w\r\n\r\n??\r\n");
  EXPECT_NE(run.err.find("lines written"), std::string::npos) << run.err;
  // The size counts the bytes written, line ends included: 8 for Zürich, 8 for Kraków, 2 for the
  // empty line and 4 for the two question marks make 22.
  EXPECT_TRUE(run.err.ends_with("wrote GEO.### (4 lines, 22 bytes)\n")) << run.err;
  EXPECT_EQ(dir.Names(), (Names{"GEO.###", "places.txt"}));
}

TEST(GazetteerTool, TextLinesOverTheLimitAndInvalidUtf8AreReportedNotCut) {
  ScratchDir dir;
  // 8174 bytes is the longest line accepted, without its line end; the same line with a b added is
  // one byte too long.
  const std::string longest(8174, 'a');
  // 8174 characters, but two bytes each in UTF-8: the limit counts the code page's bytes.
  std::string longest_umlauts;
  for (int i = 0; i < 8174; ++i) longest_umlauts += "ü";
  WriteFile(dir / "in.txt",
            "\xEF\xBB\xBF"
            "first\n" +
                longest + "\n" + longest + "b\n" + longest_umlauts + "\nbad \xFF\nlast\n");
  // Skipped lines do not make the run fail: as long as something is written, the exit status is 0
  // and the reports go to standard error.
  const auto run = RunTool({"text", "-o", "out.###", "in.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "out.###"),
            "first\r\n" + longest + "\r\n" + std::string(8174, '\x81') + "\r\nlast\r\n");
  // Line numbers in reports count the lines of the input, from 1, not those written.
  EXPECT_NE(run.err.find("in.txt:3: over 8174 bytes"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("in.txt:5: invalid UTF-8"), std::string::npos) << run.err;
}

TEST(GazetteerTool, GeonamesReportsBadRowsAndWritesTheRest) {
  ScratchDir dir;
  const std::string rows =
      GeonamesLine({.name = "Zell"}) + "\n" + "just\tthree\tcolumns\n" +
      GeonamesLine({.name = "Bad \xC3("}) + "\n" + GeonamesLine({.latitude = "95"}) + "\n" +
      GeonamesLine({.name = "Łódź", .latitude = "51.75"}) + "\n" +
      GeonamesLine({.name = "北京", .ascii = "Beijing"}) + "\n" + GeonamesLine({.name = "Zell"}) +
      "\n" + GeonamesLine({.name = "Aach", .country = "AT"}) + "\n";
  WriteFile(dir / "dump.txt", rows);
  const auto run = RunTool({"geonames", "--country", "DE", "dump.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string coordinates =
      " 1\xF8"
      "30' N   2\xF8"
      "30' E\r\n";
  // The places come out ordered by name, not in input order. In Łódź only the ó exists in code
  // page 437 (0xA2); Ł and ź fall back to L and z. A latitude of 51.75 degrees gives 51 degrees 45
  // minutes.
  EXPECT_EQ(ReadFile(dir / "GEO.###"), "Beijing                                 " + coordinates +
                                           "L\xA2"
                                           "dz                                    51\xF8"
                                           "45' N   2\xF8"
                                           "30' E\r\n"
                                           "Zell                                    " +
                                           coordinates);
  for (const char* expected :
       {"dump.txt:2: 3 tab-separated columns, not 19", "dump.txt:3: invalid UTF-8",
        "dump.txt:4: latitude \"95\" is not a number from -90 to 90"}) {
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
  }
  // The counts must add up: 8 lines read, less 3 bad, 1 filtered out and 1 repeated, leave 3
  // written. The bad lines are split by cause in the four counts after theirs: 1 + 1 + 1 + 0.
  const std::pair<const char*, int> counts[] = {{"lines read", 8},
                                                {"bad lines, skipped", 3},
                                                {"not 19 tab-separated columns", 1},
                                                {"invalid UTF-8", 1},
                                                {"latitude or longitude not a number in range", 1},
                                                {"population not a whole number", 0},
                                                {"left out by the filters", 1},
                                                {"repeated lines, written once", 1},
                                                {"names transliterated", 1},
                                                {"names taken from asciiname", 1},
                                                {"lines written", 3}};
  for (const auto& [label, count] : counts) {
    EXPECT_EQ(testing::SummaryCount(run.err, label), count) << label << "\n" << run.err;
  }
}

// Rows are converted in batches on several threads; reports still come in line order, the
// first twenty of them, and the counts are whole.
TEST(GazetteerTool, ReportsInLineOrderAcrossBatches) {
  ScratchDir dir;
  std::string rows;
  // Rows 400, 800 and so on up to 10000 are bad, 25 in all. The number in each name keeps the good
  // rows different; the same name with the same coordinates would be written once only.
  for (int i = 1; i <= 10000; ++i) {
    rows +=
        (i % 400 == 0 ? "bad row" : GeonamesLine({.name = "Place " + std::to_string(i)})) + "\n";
  }
  WriteFile(dir / "dump.txt", rows);
  const auto run = RunTool({"geonames", "dump.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::string expected;
  for (int i = 1; i <= 20; ++i) {
    expected += "mirelka-gazetteer: dump.txt:" + std::to_string(400 * i) +
                ": 1 tab-separated column, not 19\n";
  }
  expected += "mirelka-gazetteer: further bad lines are counted, not shown\n";
  // Comparing from the very start of standard error also proves that no other message comes before
  // or between the reports.
  EXPECT_TRUE(run.err.starts_with(expected)) << run.err;
  EXPECT_EQ(testing::SummaryCount(run.err, "bad lines, skipped"), 25);
  // 10000 rows less the 25 bad ones: the rows past the last report shown are still converted and
  // counted.
  EXPECT_EQ(testing::SummaryCount(run.err, "lines written"), 9975);
}

// Every way of ending without a file leaves the old one as it was, and nothing beside it.
TEST(GazetteerTool, NothingWrittenLeavesTheOldFileAlone) {
  // Exit status 1 stands for a run that failed on its input, 2 for a command line that was
  // refused. In several cases in.txt is good and only a second input fails, which must still keep
  // the good rows from being written.
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* reason;
    int exit_code;
  } cases[] = {
      {{"geonames", "in.txt"}, "", "in.txt: empty input", 1},
      {{"text", "in.txt"}, "", "in.txt: empty input", 1},
      {{"text", "in.txt", "-"}, "fine\n", "standard input: empty input", 1},
      {{"geonames", "in.txt"}, "a\tb\n", "no place to write; GEO.### is left as it was", 1},
      {{"geonames", "--country", "FR", "in.txt"}, GeonamesLine({}) + "\n", "no place to write", 1},
      {{"text", "in.txt"}, "\xFF\n", "no line to write", 1},
      {{"geonames", "in.txt", "missing.txt"}, GeonamesLine({}), "cannot open missing.txt", 1},
      {{"geonames", "in.txt", "new\nline.txt"},
       GeonamesLine({}),
       "cannot open new line.txt: No such file or directory\n",
       1},
      {{"geonames", "in.txt", "."}, GeonamesLine({}), "cannot read .: Is a directory", 1},
      {{"geonames", "--country", "Deutschland", "in.txt"}, GeonamesLine({}), "--country", 2},
      {{"text", "-", "in.txt", "-"}, "fine\n", "standard input (-) can be named only once", 2},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that a file left behind by one case cannot hide in or
    // spoil the next.
    ScratchDir dir;
    WriteFile(dir / "GEO.###", kOldGazetteer);
    WriteFile(dir / "in.txt", c.input);
    const auto run = RunTool(c.args, {.cwd = dir.path()});
    EXPECT_EQ(run.exit_code, c.exit_code) << c.reason << "\n" << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.reason << "\n" << run.err;
    EXPECT_EQ(ReadFile(dir / "GEO.###"), kOldGazetteer) << c.reason;
    // The exact list of names would show a temporary file left beside the output.
    EXPECT_EQ(dir.Names(), (Names{"GEO.###", "in.txt"})) << c.reason;
  }
}

TEST(GazetteerTool, WriteFailureLeavesTheOldFileAlone) {
  ScratchDir dir;
  WriteFile(dir / "GEO.###", kOldGazetteer);
  std::string rows;
  // A place line with its CR LF takes 60 bytes here, so the 20000 different places need about 1.2
  // million bytes, far over the limit of 100000 set below.
  for (int i = 0; i < 20000; ++i)
    rows += GeonamesLine({.name = "Place " + std::to_string(i)}) + "\n";
  WriteFile(dir / "in.txt", rows);
  // The file size limit stops the writing part-way (the input is only read).
  const auto run = RunTool({"geonames", "in.txt"}, {.cwd = dir.path(), .file_size_limit = 100000});
  // Passing the limit raises SIGXFSZ, which by default kills the process. An exit status of 1 with
  // the system's error text shows that the converter saw the failed write and ended by itself.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(": File too large\n"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(dir / "GEO.###"), kOldGazetteer);
  EXPECT_EQ(dir.Names(), (Names{"GEO.###", "in.txt"}));
}

// The rename must never put a regular file in the place of a FIFO or a device.
TEST(GazetteerTool, RefusesToReplaceWhatIsNotARegularFile) {
  ScratchDir dir;
  WriteFile(dir / "in.txt", "new\n");
  // No process reads from this FIFO, so a converter that simply opened it for writing would wait
  // and the test would hang.
  ASSERT_EQ(::mkfifo((dir / "out.fifo").c_str(), 0600), 0);
  const auto run = RunTool({"text", "-o", "out.fifo", "in.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("cannot write out.fifo: it is not a regular file"), std::string::npos)
      << run.err;
  struct stat status {};
  ASSERT_EQ(::stat((dir / "out.fifo").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  // The refusal must also leave no temporary file beside the FIFO.
  EXPECT_EQ(dir.Names(), (Names{"in.txt", "out.fifo"}));
}

// An output that is a symbolic link: the file it leads to is written, whole or not at all,
// beside that file, and the link stays.
TEST(GazetteerTool, AnOutputThatIsALinkIsWrittenThrough) {
  // A target that begins with @ is put under the scratch directory's absolute path, which is known
  // only once the directory has been made.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    const char* target;  // the file written, in the scratch directory
    bool target_there;   // it holds the old gazetteer before
  } cases[] = {
      {"relative, into another directory", {{"GEO.###", "data/GEO.###"}}, "data/GEO.###", true},
      {"absolute", {{"GEO.###", "@/data/x.###"}}, "data/x.###", true},
      {"a link to a link", {{"GEO.###", "data/link"}, {"data/link", "x.###"}}, "data/x.###", true},
      {"to no file yet", {{"GEO.###", "data/new.###"}}, "data/new.###", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "in.txt", "new\n");
    // Made before the links and the old file, because some of them lie inside it.
    ASSERT_EQ(::mkdir((dir / "data").c_str(), 0755), 0);
    if (c.target_there) WriteFile(dir / c.target, kOldGazetteer);
    for (const auto& [link, names] : c.links) {
      // Only the leading @ is replaced. Other targets stay relative and are resolved from the
      // directory that holds the link: data/link names x.###, which is data/x.### and not x.### in
      // the working directory.
      const std::string to = names.starts_with('@') ? dir.path() + names.substr(1) : names;
      ASSERT_EQ(::symlink(to.c_str(), (dir / link).c_str()), 0);
    }
    const auto run = RunTool({"text", "in.txt"}, {.cwd = dir.path()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / c.target), "new\r\n");
    struct stat status {};
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(::lstat((dir / "GEO.###").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(dir.Names(), (Names{"GEO.###", "data", "in.txt"}));  // no temporary file left
  }
}

TEST(GazetteerTool, LinksThatLeadNowhereAreRefused) {
  // Both are dangling links, but they fail at different steps: the loop when the link is followed,
  // the missing directory only when the temporary file is to be made there.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;
    const char* reason;
  } cases[] = {
      {"a loop",
       {{"GEO.###", "loop"}, {"loop", "GEO.###"}},
       "cannot write GEO.###: Too many levels of symbolic links"},
      {"into a missing directory",
       {{"GEO.###", "nowhere/GEO.###"}},
       "cannot create a temporary file beside GEO.###: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteFile(dir / "in.txt", "new\n");
    for (const auto& [link, names] : c.links) {
      ASSERT_EQ(::symlink(names.c_str(), (dir / link).c_str()), 0);
    }
    const auto run = RunTool({"text", "in.txt"}, {.cwd = dir.path()});
    EXPECT_EQ(run.exit_code, 1);
    // The message names GEO.###, the output as the user knows it, even where the directory that is
    // missing belongs to the link's target.
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    struct stat status {};
    // A refused link must still be there, neither removed nor replaced by a regular file.
    ASSERT_EQ(::lstat((dir / "GEO.###").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
}

// Messages name the output as given, not what /dev/stdin or /dev/stdout lead to (a pipe,
// /dev/null, the file behind the descriptor) nor the temporary file.
TEST(GazetteerTool, MessagesNameTheOutputAsGiven) {
  ScratchDir dir;
  WriteFile(dir / "in.txt", "new\n");
  // Standard output is /dev/null.
  const auto device = RunTool({"text", "-o", "/dev/stdout", "in.txt"}, {.cwd = dir.path()});
  // The whole of standard error is compared, so the refusal is the only message, with no word of
  // /dev/null.
  EXPECT_EQ(device.exit_code, 1);
  EXPECT_EQ(device.err, "mirelka-gazetteer: cannot write /dev/stdout: it is not a regular file\n");
  const auto pipe =
      testing::RunToolOnPipe({"text", "-o", "/dev/stdin", "in.txt"}, {.cwd = dir.path()}, "");
  EXPECT_EQ(pipe.exit_code, 1);
  EXPECT_EQ(pipe.err, "mirelka-gazetteer: cannot write /dev/stdin: it is not a regular file\n");

  // A regular file behind the descriptor is written through, and named as given. The file
  // size limit (of standard error too) stops the writing part-way.
  WriteFile(dir / "out.###", kOldGazetteer);
  std::string lines;
  // 30000 lines of 4 letters make 180000 bytes with CR LF, enough to pass the limit of 100000.
  for (int i = 0; i < 30000; ++i) lines += "line\n";
  WriteFile(dir / "big.txt", lines);
  const auto too_large =
      RunTool({"text", "-o", "/dev/stdin", "big.txt"},
              {.cwd = dir.path(), .stdin_path = dir / "out.###", .file_size_limit = 100000});
  EXPECT_EQ(too_large.exit_code, 1);
  EXPECT_TRUE(
      too_large.err.ends_with("mirelka-gazetteer: cannot write /dev/stdin: File too large\n"))
      << too_large.err;
  // The file behind the descriptor keeps its old bytes, so the new text was not written straight
  // into it.
  EXPECT_EQ(ReadFile(dir / "out.###"), kOldGazetteer);
  const auto written = RunTool({"text", "-o", "/dev/stdin", "in.txt"},
                               {.cwd = dir.path(), .stdin_path = dir / "out.###"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  EXPECT_TRUE(written.err.ends_with("mirelka-gazetteer: wrote /dev/stdin (1 line, 5 bytes)\n"))
      << written.err;
  // Without the limit the same way of naming the output succeeds, and the old text is replaced as
  // a whole, not written over in part.
  EXPECT_EQ(ReadFile(dir / "out.###"), "new\r\n");
  EXPECT_EQ(dir.Names(), (Names{"big.txt", "in.txt", "out.###"}));
}

// A new file is as readable as one made by `>`; a replaced one keeps its permissions.
TEST(GazetteerTool, FilePermissionsAreThoseOfANewOrTheReplacedFile) {
  // A new file gets 0666 less the umask: 022 gives 0644 and 027 gives 0640. For a replaced file
  // the umask must not count: 0664 stays 0664 even under 077. The 0444 case shows that a read-only
  // file is replaced too and stays read-only.
  const struct {
    int old_mode;  // -1: no file yet
    int umask;
    mode_t expected;
  } cases[] = {
      {-1, 022, 0644},   {-1, 027, 0640},   {-1, 0, 0666},
      {0600, 022, 0600}, {0664, 077, 0664}, {0444, 022, 0444},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "in.txt", "new\n");
    if (c.old_mode >= 0) {
      WriteFile(dir / "GEO.###", kOldGazetteer);
      // Set by chmod after the file is written, so the old mode is exact whatever umask the test
      // itself runs under.
      ASSERT_EQ(::chmod((dir / "GEO.###").c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    const auto run = RunTool({"text", "in.txt"}, {.cwd = dir.path(), .umask = c.umask});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "GEO.###"), "new\r\n");
    struct stat status {};
    ASSERT_EQ(::stat((dir / "GEO.###").c_str(), &status), 0);
    // st_mode also holds the file type; the mask keeps only the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(status.st_mode & 07777, c.expected)
        << std::oct << "old " << c.old_mode << ", umask " << c.umask;
  }
}

// Waits until the converter has made its temporary file beside GEO.###.
bool WaitForTemporaryFile(const ScratchDir& dir) {
  // The time limit turns a converter that never makes the file into a failed test instead of an
  // endless wait. The steady clock is not moved by changes of the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& name : dir.Names()) {
      // The temporary name is the output's name with a dot before it and a dot and more after it,
      // so GEO.### itself does not match.
      if (name.starts_with(".GEO.###.")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(GazetteerTool, BreakSignalsLeaveTheOldFileAlone) {
  const struct {
    const char* mode;
    // The signals are spread over both modes, since either one must clean up after itself.
    int signal;
  } cases[] = {{"geonames", SIGINT}, {"text", SIGINT}, {"geonames", SIGTERM}, {"text", SIGHUP}};
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "GEO.###", kOldGazetteer);
    // The test holds the write end open until the converter has ended. Closing it earlier would
    // mean end of input, and the converter could finish and replace the old file before the signal
    // came.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // Beside the scratch directory, not in it, so that the list of names checked at the end holds
    // only what the converter left.
    const std::string err_path = dir.path() + ".stderr";
    const pid_t pid = testing::StartTool({c.mode, "-"}, {.cwd = dir.path()}, err_path, pipe_fds[0]);
    ::close(pipe_fds[0]);
    // Some input, then the converter waits for more.
    const std::string rows = GeonamesLine({}) + "\n" + GeonamesLine({.name = "Zell"}) + "\n";
    ASSERT_EQ(::write(pipe_fds[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    // Sent any earlier, the signal could end the converter before there was a temporary file to
    // remove, and the test would prove nothing.
    ASSERT_TRUE(WaitForTemporaryFile(dir)) << c.mode;
    ::kill(pid, c.signal);
    const auto run = testing::WaitTool(pid, err_path);
    ::unlink(err_path.c_str());
    ::close(pipe_fds[1]);
    // The process must end by the signal itself, not with an exit status, so that its parent can
    // tell that it was interrupted.
    EXPECT_EQ(run.signal, c.signal) << c.mode << " " << run.err;
    EXPECT_EQ(ReadFile(dir / "GEO.###"), kOldGazetteer) << c.mode;
    // The temporary file was seen before the signal, so its absence here shows that it was removed
    // on the way out.
    EXPECT_EQ(dir.Names(), (Names{"GEO.###"})) << c.mode;
  }
}

TEST(GazetteerTool, ReplacesAnOldFileAndHelpsAndTellsItsVersion) {
  ScratchDir dir;
  WriteFile(dir / "GEO.###", kOldGazetteer);
  WriteFile(dir / "in.txt", "new\n");
  const auto run = RunTool({"text", "in.txt"}, {.cwd = dir.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(ReadFile(dir / "GEO.###"), "new\r\n");
  EXPECT_TRUE(run.err.ends_with("wrote GEO.### (1 line, 5 bytes)\n")) << run.err;

  const auto help = RunTool({"--help"}, {.cwd = dir.path()});
  EXPECT_EQ(help.exit_code, 0);
  const auto version = RunTool({"--version"}, {.cwd = dir.path()});
  EXPECT_EQ(version.exit_code, 0);
  // With no arguments at all the converter must not wait for standard input but refuse the command
  // line with status 2.
  const auto usage = RunTool({}, {.cwd = dir.path()});
  EXPECT_EQ(usage.exit_code, 2);
  EXPECT_EQ(usage.err,
            "mirelka-gazetteer: name a mode: geonames or text (see mirelka-gazetteer --help)\n");
}

}  // namespace
}  // namespace mirelka::gazetteer
