// Tests of opening and reading GEO.### and its failure numbers.
#include "lookup/scan/gazetteer_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "lookup/scan/sequential_reader.hpp"

namespace mirelka::scan {
namespace {

// Runs each test in a fresh empty directory, since the file is found by its bare name.
class GazetteerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "gazetteer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::permissions(dir_ / kGazetteerName, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored_);
    std::filesystem::remove_all(dir_);
  }

  static void Write(const std::string& bytes) {
    std::ofstream(kGazetteerName, std::ios::binary) << bytes;
  }

  // The failure that opening gives, or 0.
  static failure::Failure OpenFailure() {
    try {
      GazetteerFile file;
    } catch (const failure::Failure& failure) {
      return failure;
    }
    return failure::Failure{0, 0};
  }

  std::filesystem::path dir_;
  std::filesystem::path previous_;
  std::error_code ignored_;
};

TEST_F(GazetteerFileTest, NoFileIsFailure53AndNothingIsCreated) {
  const failure::Failure failure = OpenFailure();
  EXPECT_EQ(failure.number, 53);
  EXPECT_EQ(failure.position, failure::site::kOpenGazetteer);
  EXPECT_FALSE(std::filesystem::exists(kGazetteerName));
}

TEST_F(GazetteerFileTest, OtherSpellingsAreNotTheFile) {
  Write("Bonn\r\n");
  std::filesystem::rename(kGazetteerName, "geo.###");
  EXPECT_EQ(OpenFailure().number, 53);
}

TEST_F(GazetteerFileTest, DirectoryOfThatNameIsFailure75) {
  std::filesystem::create_directory(kGazetteerName);
  const failure::Failure failure = OpenFailure();
  EXPECT_EQ(failure.number, 75);
  EXPECT_EQ(failure.position, failure::site::kOpenGazetteer);
}

// Open descriptors of this process.
std::size_t OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

TEST_F(GazetteerFileTest, NoDescriptorOutlivesAFailedOpenOrTheFile) {
  const std::size_t before = OpenDescriptors();
  std::filesystem::create_directory(kGazetteerName);
  EXPECT_EQ(OpenFailure().number, 75);
  EXPECT_EQ(OpenDescriptors(), before);
  std::filesystem::remove(kGazetteerName);
  Write("Bonn\r\n");
  { const GazetteerFile file; }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(GazetteerFileTest, UnreadableFileIsFailure75) {
  Write("Bonn\r\n");
  std::filesystem::permissions(kGazetteerName, std::filesystem::perms::none);
  if (::geteuid() != 0) {
    EXPECT_EQ(OpenFailure().number, 75);
    return;
  }
  // Root reads any file: try it as the unprivileged user "nobody" in a child process.
  std::filesystem::permissions(dir_, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(254);
    ::_exit(OpenFailure().number);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 75);
}

TEST_F(GazetteerFileTest, ReadsTheLinesAndClosesOnce) {
  Write("Bonn\r\nK\x94ln\x1a");
  GazetteerFile file;
  SequentialReader reader(file, 4);
  EXPECT_EQ(reader.ReadLine(), "Bonn");
  EXPECT_EQ(reader.ReadLine(), "K\x94ln");
  EXPECT_TRUE(reader.AtEnd());
  file.Close();
  file.Close();  // closing again does nothing
}

// A FIFO with no writer: the open does not wait for one, and every read waits in the
// waiter first; a regular file never asks it.
TEST_F(GazetteerFileTest, FileThatCanKeepTheReaderWaitingGoesThroughTheWaiter) {
  ASSERT_EQ(::mkfifo(kGazetteerName, 0600), 0);
  int waits = 0;
  int writer = -1;
  GazetteerFile file([&](int fd) {
    if (++waits == 1) {
      // Only now does a writer come, with one line, and go again.
      writer = ::open(kGazetteerName, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      ASSERT_EQ(::write(writer, "Bonn\r\n", 6), 6);
      ::close(writer);
    }
    pollfd readable{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 10000), 1);
  });
  SequentialReader reader(file);
  EXPECT_EQ(reader.ReadLine(), "Bonn");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(waits, 2);  // the line, then the end

  std::filesystem::remove(kGazetteerName);
  Write("Bonn\r\n");
  GazetteerFile regular([&](int) { ADD_FAILURE() << "a regular file waited"; });
  SequentialReader regular_reader(regular);
  EXPECT_EQ(regular_reader.ReadLine(), "Bonn");
}

TEST(ReadDescriptor, ErrorsBecomeTheirFailureNumbersAtTheGivenPlace) {
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  char buffer[16];
  const struct {
    int fd;
    int failure;
  } cases[] = {{directory, 75}, {-1, 51}};  // EISDIR: access denied; EBADF: invalid handle
  for (const auto& c : cases) {
    try {
      ReadDescriptor(c.fd, buffer, sizeof buffer, failure::site::kReadNextBlock);
      ADD_FAILURE() << "no failure for fd " << c.fd;
    } catch (const failure::Failure& failure) {
      EXPECT_EQ(failure.number, c.failure);
      EXPECT_EQ(failure.position, failure::site::kReadNextBlock);
    }
  }
  ::close(directory);
}

}  // namespace
}  // namespace mirelka::scan
