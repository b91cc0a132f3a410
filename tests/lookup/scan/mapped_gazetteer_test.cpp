// Tests of the gazetteer file looked at through mapped windows: the lines across window
// edges, a file that shrinks or grows under the windows, and the SIGBUS guard that keeps
// a vanished page from ending the process while letting every other SIGBUS through.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "lookup/scan/gazetteer_file.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/mapping_fault_guard.hpp"
#include "lookup/scan/sequential_reader.hpp"
#include "tests/support/pty_harness.hpp"

namespace mirelka::scan {
namespace {

// No power of two: lines straddle every block, page and window edge.
constexpr std::size_t kLineSize = 61;

// Runs each test in a fresh directory, since the file is found by its bare name.
class MappedGazetteerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Lines of kLineSize bytes, "Ort 0000000 ....", with CR+LF, until the file holds `size`
  // bytes or more.
  std::vector<std::string> WriteLines(std::size_t size) const {
    std::vector<std::string> lines;
    std::string bytes;
    while (bytes.size() < size) {
      lines.push_back("Ort " + std::to_string(10000000 + lines.size()).substr(1) + " " +
                      std::string(kLineSize - 14, '.'));
      bytes += lines.back() + "\r\n";
    }
    dir_.WriteFile(kGazetteerName, bytes);
    return lines;
  }

  static void TruncateTo(std::uint64_t size) {
    ASSERT_EQ(::truncate(kGazetteerName, static_cast<off_t>(size)), 0);
  }

  testing::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(MappedGazetteerTest, LinesAndFailuresAcrossWindowEdges) {
  const std::vector<std::string> lines = WriteLines(2 * kGazetteerWindowSize + 1000);
  {
    GazetteerFile file;
    ASSERT_NE(file.Windows(), nullptr);
    SequentialReader reader(file);
    int hooks = 0;
    reader.SetBlockHook([&] { ++hooks; });
    std::vector<std::string> got;
    while (!reader.AtEnd()) got.emplace_back(reader.ReadLine());
    EXPECT_EQ(got, lines);
    EXPECT_GE(hooks, 3);  // a pause at every further window
  }
  for (const unsigned threads : {1u, 3u}) {
    // The few lines the search finds, whichever window or part they lie in.
    SCOPED_TRACE(threads);
    GazetteerFile file;
    const Matcher matcher("9999");
    const auto reader_owner = MakeGazetteerReader(file, matcher, ScanOptions{.threads = threads});
    GazetteerReader& reader = *reader_owner;
    EXPECT_EQ(reader.parallel(), threads > 1);
    std::vector<std::string> got;
    while (const auto line = reader.NextMatch(matcher)) got.emplace_back(*line);
    std::vector<std::string> expected;
    for (const std::string& line : lines) {
      if (line.find("9999") != std::string::npos) expected.push_back(line);
    }
    EXPECT_EQ(got, expected);
    EXPECT_GE(got.size(), 3u);
  }
  // An over-long line across the first window's end is failure 15 at its place.
  const std::uint64_t place =
      (kGazetteerWindowSize + kGazetteerWindowOverhang - 4096) / kLineSize * kLineSize;
  const std::string before = testing::ReadWholeFile(kGazetteerName).substr(0, place);
  dir_.WriteFile(kGazetteerName, before + std::string(kMaxLineLength + 1, 'x'));
  GazetteerFile file;
  SequentialReader reader(file);
  try {
    while (!reader.AtEnd()) reader.ReadLine();
    ADD_FAILURE() << "no failure";
  } catch (const failure::Failure& failure) {
    EXPECT_EQ(failure.number, 15);
    EXPECT_EQ(reader.Position(), place);
  }
}

// qemu-s390x hands a SIGBUS handler a wrong fault address (si_addr), so the guard, which
// repairs the window from that address on, cannot be judged there; the machine itself, and qemu
// for aarch64, hand the right one.
constexpr const char* kWrongFaultAddress = "qemu-s390x gives SIGBUS handlers a wrong fault address";
bool GuardCannotBeJudgedHere() {
  const char* const emulator = std::getenv("MIRELKA_TEST_EMULATOR");
  return emulator != nullptr && std::string_view(emulator) == "qemu-s390x";
}

// A file cut short while it is looked at: no SIGBUS, the lines up to the new end (the last
// one as far as it is left), then the end; never a line of the zeros behind the new end,
// though the workers found the lines there before the cut.
TEST_F(MappedGazetteerTest, AFileCutShortEndsWhereItEndsNow) {
  if (GuardCannotBeJudgedHere()) GTEST_SKIP() << kWrongFaultAddress;
  const struct {
    const char* name;
    std::uint64_t read_first;  // lines read before the cut
    std::uint64_t new_size;
  } cases[] = {
      {"ahead in the window being looked at", 1000, 2 * 1024 * 1024 + 5},
      {"in a later window", 1000, kGazetteerWindowSize + 7 * kLineSize + 9},
      {"on a page edge ahead", 1000, 3 * 4096 * 100},
      {"behind the place read to", 100000, 1000 * kLineSize + 1},
      {"to nothing", 1000, 0},
  };
  // One thread looks at windows; several look at parts of one mapping, which the workers
  // may have scanned well ahead of the cut. Read by matches, or line by line as the
  // listing reads.
  for (const bool by_lines : {false, true})
    for (const unsigned threads : {1u, 4u})
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) +
                     (by_lines ? ", line by line" : ""));
        const std::vector<std::string> lines = WriteLines(2 * kGazetteerWindowSize);
        GazetteerFile file;
        const Matcher matcher("ort");  // kept by the reader's workers
        const auto reader_owner =
            MakeGazetteerReader(file, matcher, ScanOptions{.threads = threads});
        GazetteerReader& reader = *reader_owner;
        std::vector<std::string> got;
        while (got.size() < c.read_first) got.emplace_back(*reader.NextMatch(matcher));
        TruncateTo(c.new_size);
        if (by_lines) {
          while (!reader.AtEnd()) got.emplace_back(reader.ReadLine());
          // The line AtEnd saw may have gone before ReadLine came to it: an empty line.
          if (got.size() > c.read_first && got.back().empty() && c.new_size % kLineSize != 0) {
            got.pop_back();
          }
        } else {
          while (const auto line = reader.NextMatch(matcher)) got.emplace_back(*line);
        }
        EXPECT_TRUE(reader.AtEnd());

        const std::size_t whole = std::max<std::size_t>(c.new_size / kLineSize, c.read_first);
        ASSERT_GE(got.size(), whole);
        ASSERT_LE(got.size(), whole + 1);
        for (std::size_t i = 0; i < whole; ++i) ASSERT_EQ(got[i], lines[i]) << i;
        if (got.size() > whole) {
          EXPECT_EQ(got.back(), lines[whole].substr(0, c.new_size % kLineSize));
        }
      }
}

TEST_F(MappedGazetteerTest, AFileThatGrowsIsReadToItsNewEnd) {
  const std::vector<std::string> lines = WriteLines(kGazetteerWindowSize + 100);
  GazetteerFile file;
  const auto reader_owner = MakeGazetteerReader(file, Matcher("ort"), ScanOptions{.threads = 1});
  GazetteerReader& reader = *reader_owner;
  const Matcher matcher("ort");
  ASSERT_EQ(reader.NextMatch(matcher), lines[0]);
  {
    const int fd = ::open(kGazetteerName, O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "Ort neu\r\n", 9), 9);
    ::close(fd);
  }
  std::string last;
  std::size_t count = 1;
  while (const auto line = reader.NextMatch(matcher)) {
    last = *line;
    ++count;
  }
  EXPECT_EQ(count, lines.size() + 1);
  EXPECT_EQ(last, "Ort neu");
}

// A file that cannot be mapped (one of /proc, which tells the size 0) is read by blocks.
TEST_F(MappedGazetteerTest, FilesThatTellNoSizeAreReadInstead) {
  std::filesystem::create_symlink("/proc/self/status", kGazetteerName);
  GazetteerFile file;
  EXPECT_EQ(file.Windows(), nullptr);
  const Matcher matcher("name:");
  const auto reader_owner = MakeGazetteerReader(file, matcher, ScanOptions{});
  GazetteerReader& reader = *reader_owner;
  EXPECT_TRUE(reader.NextMatch(matcher).has_value());
}

// A page of a one-page file that vanishes when the file is cut to nothing: touching it
// raises SIGBUS. `pages` pages are mapped, the file's one and those past its end.
const char* VanishingPage(const testing::TempDir& dir, std::size_t pages = 1) {
  dir.WriteFile("page", std::string(4096, 'a'));
  const std::string path = dir.path() + "/page";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  void* page = ::mmap(nullptr, pages * 4096, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (page == MAP_FAILED || ::truncate(path.c_str(), 0) != 0) ::_exit(3);
  return static_cast<const char*>(page);
}

int g_sigbus_seen = 0;

// The refill: a fault in the watched range is read again from the file with pread, as far
// as the file gives it; the rest is zeros, noted with the offset and the read's errno.
// The mapping here faults because the file it maps is empty; the file read again stands
// for the one a full file system could not give pages of.
TEST(MappingFaultGuardDeathTest, AFaultedRangeIsReadAgainFromTheFile) {
  if (GuardCannotBeJudgedHere()) GTEST_SKIP() << kWrongFaultAddress;
  const testing::TempDir dir;
  const struct {
    const char* name;
    std::size_t file_size;  // of the file read again, whose bytes are 'b'
    bool readable;          // false: the file is a directory, and its read fails
    std::uint64_t fault;    // what FirstFault tells afterwards
    int error;              // and FaultError
  } cases[] = {
      {"the file holds the whole range", 8192 + 3 * 4096, true, kNoFault, 0},
      {"it ends inside the range", 8192 + 4096 + 100, true, 8192 + 4096 + 100, 0},
      {"it ends before the range", 100, true, 8192, 0},
      {"its read fails", 0, false, 8192, EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          const std::string path = dir.path() + "/again";
          dir.WriteFile("again", std::string(c.file_size, 'b'));
          const int fd =
              ::open(c.readable ? path.c_str() : dir.path().c_str(), O_RDONLY | O_CLOEXEC);
          const char* range = VanishingPage(dir, 3);
          MappingFaultGuard::Start();
          // Another range watched beside it by an entry of its own sees nothing of it.
          static const char other[64] = {};
          const int first =
              MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, other, sizeof other, 0, -1);
          const int entry =
              MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, range, 3 * 4096, 8192, fd);
          std::string seen(3 * 4096, '?');
          for (std::size_t i = 0; i < seen.size(); ++i) {
            seen[i] = static_cast<const volatile char*>(range)[i];
          }
          // The file's bytes from offset 8192 on, then zeros.
          const std::size_t given = c.file_size > 8192 ? c.file_size - 8192 : 0;
          std::string expected(3 * 4096, '\0');
          if (c.readable)
            expected.replace(0, std::min(given, expected.size()), std::min(given, expected.size()),
                             'b');
          if (seen != expected) ::_exit(4);
          if (MappingFaultGuard::FirstFault() != c.fault) ::_exit(5);
          if (MappingFaultGuard::FaultIn(entry) != c.fault ||
              MappingFaultGuard::FaultErrorIn(entry) != c.error ||
              MappingFaultGuard::FaultIn(first) != kNoFault)
            ::_exit(7);
          ::_exit(MappingFaultGuard::FaultError() == c.error ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A range that several threads look at: a fault there is never filled in under them. The
// stretch around the faulting page is noted first and then becomes zeros; every byte outside
// it stays the file's, and the note tells exactly which bytes may be zeros.
TEST(MappingFaultGuardDeathTest, AFaultInASharedRangeIsNotedAndReplaced) {
  if (GuardCannotBeJudgedHere()) GTEST_SKIP() << kWrongFaultAddress;
  const testing::TempDir dir;
  EXPECT_EXIT(
      {
        constexpr std::size_t kPage = 4096;
        constexpr std::size_t kPages = 48;
        dir.WriteFile("shared", std::string(kPages * kPage, 'a'));
        const std::string path = dir.path() + "/shared";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const auto* range = static_cast<const char*>(
            ::mmap(nullptr, kPages * kPage, PROT_READ, MAP_PRIVATE, fd, 0));
        if (range == MAP_FAILED) ::_exit(3);
        MappingFaultGuard::Start();
        static const char other[64] = {};
        const int first = MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, other, sizeof other,
                                                   0, -1, MappingFaultGuard::Answer::kReplace);
        // File offsets from 1 MiB on, as for a range that maps a file's later part.
        constexpr std::uint64_t kBase = 1 << 20;
        const int entry =
            MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, range, kPages * kPage, kBase, fd,
                                     MappingFaultGuard::Answer::kReplace);
        if (MappingFaultGuard::Replaced(entry, kBase, kBase + kPages * kPage)) ::_exit(4);
        // The file loses its pages from 30 on; page 40 is touched.
        if (::truncate(path.c_str(), 30 * kPage) != 0) ::_exit(3);
        if (static_cast<const volatile char*>(range)[40 * kPage + 7] != '\0') ::_exit(5);
        const auto at = reinterpret_cast<std::uintptr_t>(range);
        const std::uintptr_t stretch = (at + 40 * kPage) / MappingFaultGuard::kReplacedStretch *
                                       MappingFaultGuard::kReplacedStretch;
        for (std::size_t page = 0; page < 30; ++page) {
          const std::uintptr_t address = at + page * kPage;
          const bool replaced =
              address >= stretch && address < stretch + MappingFaultGuard::kReplacedStretch;
          const std::uint64_t offset = kBase + page * kPage;
          if (MappingFaultGuard::Replaced(entry, offset, offset + kPage) != replaced) ::_exit(6);
          const char byte = static_cast<const volatile char*>(range)[page * kPage];
          if (byte != (replaced ? '\0' : 'a')) ::_exit(7);
        }
        if (MappingFaultGuard::Replaced(first, 0, ~std::uint64_t{0})) ::_exit(8);
        MappingFaultGuard::Start();  // a new file: nothing replaced yet
        ::_exit(MappingFaultGuard::Replaced(entry, kBase, kBase + kPages * kPage) ? 9 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MappingFaultGuardDeathTest, OnlyFaultsInTheWatchedRangeAreTaken) {
  if (GuardCannotBeJudgedHere()) GTEST_SKIP() << kWrongFaultAddress;
  const testing::TempDir dir;
  // Outside it: the handler that was there before gets the signal, a fault or a raise.
  for (const bool fault : {true, false}) {
    EXPECT_EXIT(
        {
          struct sigaction before {};
          before.sa_handler = [](int) { ::_exit(42); };
          sigemptyset(&before.sa_mask);
          sigaction(SIGBUS, &before, nullptr);
          const char* page = VanishingPage(dir);
          static const char other[64] = {};
          MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, other, sizeof other, 0, -1);
          if (fault) {
            g_sigbus_seen = *static_cast<const volatile char*>(page);
          } else {
            raise(SIGBUS);
          }
          ::_exit(5);
        },
        ::testing::ExitedWithCode(42), "");
  }
  // With no handler before, the process ends by the fault as it would without the guard
  // (or by the sanitizer's report of it, where one runs).
  EXPECT_EXIT(
      {
        signal(SIGBUS, SIG_DFL);
        const char* page = VanishingPage(dir);
        const int entry = MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, page, 4096, 0, -1);
        MappingFaultGuard::Unwatch(entry);
        MappingFaultGuard::Watch(MappingFaultGuard::kNoEntry, page + 4096, 4096, 0, -1);
        g_sigbus_seen = *static_cast<const volatile char*>(page);
        ::_exit(0);
      },
      [](int status) {
        return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
               (WIFEXITED(status) && WEXITSTATUS(status) != 0);
      },
      "");
}

}  // namespace
}  // namespace mirelka::scan
