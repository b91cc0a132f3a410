// The real program on a gazetteer in a full tmpfs: a hole of a sparse file cannot be given
// a page there, so touching it through the mapping faults, while read(2) of it still gives
// its zeros. No line may be lost by that, on one thread or several. Making the file system
// needs root (a mount); elsewhere the tests are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_harness.hpp"
#include "tests/support/reference_reader.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::testing {
namespace {

class FullFileSystem : public ::testing::Test {
 protected:
  explicit FullFileSystem(const char* mount_options = "size=8m") : mount_options_(mount_options) {}

  void SetUp() override {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, mount_options_) != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here (needs root): " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }

  // Writes the gazetteer: `before`, then at `gap_to` (leaving a hole) `after`; a file of
  // `size` bytes when larger.
  void WriteSparse(const std::string& before, off_t gap_to, const std::string& after,
                   off_t size = 0) const {
    const std::string path = dir_.path() + "/GEO.###";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
    ASSERT_EQ(::pwrite(fd, after.data(), after.size(), gap_to), static_cast<ssize_t>(after.size()));
    if (size > 0) {
      ASSERT_EQ(::ftruncate(fd, size), 0);
    }
    ::close(fd);
  }

  // Fills the file system until it has no block left.
  void Fill() const {
    const std::string path = dir_.path() + "/fill";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(64 * 1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
  }

  struct Run {
    std::optional<int> status;
    std::string out;
  };
  Run RunPlain(const std::vector<std::string>& env_extra,
               const std::string& search = "bonn") const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {search};
    options.cwd = dir_.path();
    options.env.insert(options.env.end(), env_extra.begin(), env_extra.end());
    options.stderr_path = out_dir_.path() + "/err";
    Run run;
    run.status = RunWithFiles(options, "/dev/null", out_dir_.path() + "/out", 20s);
    run.out = ReadWholeFile(out_dir_.path() + "/out");
    return run;
  }

  const char* mount_options_;
  TempDir dir_;
  TempDir out_dir_;  // beside the full file system, which takes no output
  bool mounted_ = false;
};

// The same thread counts everywhere: one, the default (one for a small file), and two.
const std::vector<std::vector<std::string>> kThreadSettings = {
    {"MIRELKA_THREADS=1"}, {}, {"MIRELKA_THREADS=2"}};

TEST_F(FullFileSystem, AHoleThatCannotBeMappedLosesNoLine) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "Bonn\r\n";
  WriteSparse(lines, 8192, "\r\n" + lines + "Bonn LAST\r\n");
  Fill();
  for (const auto& env : kThreadSettings) {
    SCOPED_TRACE(env.empty() ? "default" : env[0]);
    const Run run = RunPlain(env);
    EXPECT_EQ(run.status, std::optional<int>(0));
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 121);
    EXPECT_TRUE(run.out.ends_with("Bonn LAST\n"));
  }
}

// 100 GB of holes: the zeros are one line far longer than any line may be.
TEST_F(FullFileSystem, AHugeSparseFileIsALineTooLong) {
  WriteSparse("Bonn\r\n", 8192, "Bonn\r\n", off_t{100} * 1000 * 1000 * 1000);
  Fill();
  for (const auto& env : kThreadSettings) {
    SCOPED_TRACE(env.empty() ? "default" : env[0]);
    const Run run = RunPlain(env);
    EXPECT_EQ(run.status, std::optional<int>(15));
    EXPECT_EQ(run.out, "Bonn\n");
  }
}

// A large file with a hole in every other page, on a file system with no block left: every
// thread meets a fault again and again, next to the pages the other threads are looking at.
class LargeFullFileSystem : public FullFileSystem {
 protected:
  static constexpr off_t kSize = off_t{32} << 20;
  static constexpr std::size_t kPage = 4096;

  LargeFullFileSystem() : FullFileSystem("size=20m") {}

  // Place lines, one in four "zzqx NNNNNN ...", every 512th of those also "quarzbruch",
  // over the whole size; only the even pages are written, the odd ones are holes. Returns
  // what read(2) gives: the bytes with the holes as zeros.
  std::string WriteHalfSparse() const {
    std::string text;
    text.reserve(static_cast<std::size_t>(kSize) + 64);
    char line[64];
    for (int i = 0; text.size() < static_cast<std::size_t>(kSize); ++i) {
      if (i % 4 != 0) {
        std::snprintf(line, sizeof line, "Ort %06d bei Hildesheim   52.15N   9.95E\r\n", i);
      } else if (i % 2048 == 0) {
        std::snprintf(line, sizeof line, "zzqx %06d Quarzbruch am Moor\r\n", i);
      } else {
        std::snprintf(line, sizeof line, "zzqx %06d Siedlung am Moor\r\n", i);
      }
      text += line;
    }
    text.resize(static_cast<std::size_t>(kSize));
    const int fd = ::open((dir_.path() + "/GEO.###").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    for (std::size_t at = 0; at < text.size(); at += 2 * kPage) {
      EXPECT_EQ(::pwrite(fd, text.data() + at, kPage, static_cast<off_t>(at)),
                static_cast<ssize_t>(kPage));
      std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at + kPage), kPage, '\0');
    }
    EXPECT_EQ(::ftruncate(fd, kSize), 0);
    ::close(fd);
    return text;
  }
};

// The number after "zzqx " in each line, as far as it goes (a hole may follow it).
std::vector<std::string> PlaceNumbers(const std::vector<std::string_view>& lines) {
  std::vector<std::string> numbers;
  for (const std::string_view line : lines) {
    const std::size_t at = line.find("zzqx ");
    std::string number;
    for (std::size_t i = at + 5; at != std::string_view::npos && i < line.size() && i < at + 11 &&
                                 line[i] >= '0' && line[i] <= '9';
         ++i) {
      number += line[i];
    }
    numbers.push_back(number);
  }
  return numbers;
}

std::vector<std::string_view> MatchingLines(const ReferenceScan& scan, std::string_view search) {
  std::vector<std::string_view> lines;
  for (const ReferenceLine& line : scan.lines) {
    if (ReferenceMatches(line.text, search)) lines.emplace_back(line.text);
  }
  return lines;
}

std::vector<std::string_view> OutputLines(std::string_view out) {
  std::vector<std::string_view> lines;
  for (std::size_t end = out.find('\n'); end != std::string_view::npos; end = out.find('\n')) {
    lines.push_back(out.substr(0, end));
    out.remove_prefix(end + 1);
  }
  return lines;
}

TEST_F(LargeFullFileSystem, HolesInEveryOtherPageLoseNoLineOnAnyThreadCount) {
  const ReferenceScan reference = ReadReference(WriteHalfSparse());
  ASSERT_EQ(reference.failure, 0);
  Fill();
  const std::vector<std::string> expected = PlaceNumbers(MatchingLines(reference, "zzqx"));
  for (const char* threads : {"1", "2", "4", "8", "32"}) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      SCOPED_TRACE(std::string("MIRELKA_THREADS=") + threads + ", run " + std::to_string(attempt));
      const Run run = RunPlain({std::string("MIRELKA_THREADS=") + threads}, "zzqx");
      EXPECT_EQ(run.status, std::optional<int>(0));
      const std::vector<std::string> given = PlaceNumbers(OutputLines(run.out));
      EXPECT_EQ(given.size(), expected.size());
      const auto [wrong, right] =
          std::mismatch(given.begin(), given.end(), expected.begin(), expected.end());
      if (wrong != given.end() || right != expected.end()) {
        ADD_FAILURE() << "first difference at match " << (wrong - given.begin()) << ": given \""
                      << (wrong != given.end() ? *wrong : "(none)") << "\", expected \""
                      << (right != expected.end() ? *right : "(none)") << "\"";
      }
    }
  }
  // On the screen, which reads the matches one by one: the count of a rarer text.
  const std::size_t rare = MatchingLines(reference, "quarzbruch").size();
  PtyOptions options;
  options.binary = MIRELKA_BINARY;
  options.args = {"quarzbruch"};
  options.cwd = dir_.path();
  options.env.push_back("MIRELKA_THREADS=8");
  PtyProcess program(options);
  // Once the first page is full, a key for every prompt to come and the summary's: the keys
  // wait in line. (A prompt in the place of the one before is not written again, so its
  // text cannot be waited for.)
  const auto until = std::chrono::steady_clock::now() + 10s;
  auto shown = [&](std::string_view text) {
    return program.Output().find(text) != std::string::npos;
  };
  while (!shown("TASTE") && !shown("SUCHE BEENDET") && !shown(" at pgm-ctr: ") &&
         std::chrono::steady_clock::now() < until) {
    program.WaitForOutput("TASTE", 0, 100ms);
  }
  program.Send(std::string(rare / 10 + 2, 'x'));
  const std::optional<int> status = program.WaitExit(10s);
  VtReplay screen(25);
  screen.Feed(program.Output());
  std::string rows;
  std::string summary;
  for (int row = 1; row <= 25; ++row) {
    rows += screen.RowText(row) + "\n";
    if (screen.RowText(row).find("ZUORDNUNG") != std::string::npos) summary = screen.RowText(row);
  }
  EXPECT_EQ(status, std::optional<int>(0)) << rows;
  EXPECT_NE(summary.find(" " + std::to_string(rare) + " ZUORDNUNG(EN)"), std::string::npos) << rows;
}

}  // namespace
}  // namespace mirelka::testing
