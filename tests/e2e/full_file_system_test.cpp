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
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/pty_harness.hpp"

namespace mirelka::testing {
namespace {

class FullFileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=8m") != 0) {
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
  Run RunPlain(const std::vector<std::string>& env_extra) const {
    PtyOptions options;
    options.binary = MIRELKA_BINARY;
    options.args = {"bonn"};
    options.cwd = dir_.path();
    options.env.insert(options.env.end(), env_extra.begin(), env_extra.end());
    options.stderr_path = out_dir_.path() + "/err";
    Run run;
    run.status = RunWithFiles(options, "/dev/null", out_dir_.path() + "/out");
    run.out = ReadWholeFile(out_dir_.path() + "/out");
    return run;
  }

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

}  // namespace
}  // namespace mirelka::testing
