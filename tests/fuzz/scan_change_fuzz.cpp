// Fuzzing of the parallel scan on a real gazetteer file: the workers look at the one
// mapping of the whole file that they share (or read their parts by place) while the file
// stays as it is, has pages that the file system cannot give to a mapping, or is cut,
// restored, rewritten or grown under them. The input gives the search text, a stretch of
// bytes repeated to a file of up to 32 pages of 4 KiB (each copy in other capitals: the
// same lines match, with other texts), the reader's threads, parts, overlaps and buffers,
// whether the matches are read as the text the workers write or one by one as the screen
// reads them, and what happens to the file:
//  - nothing: the lines and the failure are exactly those of the bytes read one by one;
//  - holes: the file is written sparse on a full tmpfs of its own, so that touching a hole
//    through the mapping faults (SIGBUS) while read(2) gives its zeros; the lines and the
//    failure are exactly those of the bytes with the holes as zeros, on any thread count
//    (the tmpfs needs root; elsewhere these inputs are read as unchanged files);
//  - cut: the file is cut short as it is scanned, and maybe its bytes written back soon
//    after; each line given is the one at its place among the file's matching lines (the
//    last may end where the cut fell), holds the text and is at most 8174 bytes; lines, or
//    the failure, may be missing only where the cut came before the scan was over;
//  - rewrite: bytes are rewritten in place (CRs turned into other bytes, so that a line
//    grows past the longest, or other text), the file is cut and written on with other
//    text, or it grows; each line given holds the text and is at most 8174 bytes, and the
//    only failures are a line too long and a failed read.
// The change comes from a thread started with the scan, after a time drawn from the input,
// or from the reader's block hook on the reading thread, before a part drawn from the
// input. Matches read one by one are changed from the hook only: their lines are looked at
// in the mapping after the reader has handed them out, where another thread's change could
// reach them before they are copied.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/scan/gazetteer_file.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/scan/parallel_reader.hpp"
#include "lookup/scan/sequential_reader.hpp"
#include "tests/fuzz/fuzz_inputs.hpp"
#include "tests/support/reference_reader.hpp"

namespace {

namespace failure = mirelka::failure;
using mirelka::scan::GazetteerFile;
using mirelka::scan::GazetteerReader;
using mirelka::scan::kGazetteerName;
using mirelka::scan::Matcher;
using mirelka::scan::ParallelReader;
using mirelka::scan::ScanOptions;
using mirelka::scan::SequentialReader;
using mirelka::testing::DecodeFuzzBytes;
using mirelka::testing::kCountedLines;
using mirelka::testing::ReferenceLine;
using mirelka::testing::ReferenceMatches;
using mirelka::testing::ReferenceScan;
using mirelka::testing::SplitCountedLines;

constexpr std::size_t kPage = 4096;
constexpr std::size_t kLongestLine = 8174;
constexpr std::size_t kMostPages = 32;
// Room for the largest file and a little more: filling the rest up is quick.
constexpr const char* kScratchOptions = "size=1m";
constexpr const char* kFiller = "filler";

// The files of an input lie in a private directory: the root of a tmpfs of our own, or a
// directory under /tmp. The fuzzer's own paths (the corpus, the artifacts, the logs of
// -jobs) are relative to where it was started, which stays the current directory but while
// GEO.### is opened by its bare name, as the program opens it.
std::string g_directory;    // under /tmp, removed at the end; empty for the tmpfs
int g_scratch = -1;         // the private directory
int g_home = -1;            // where the fuzzer was started
bool g_own_tmpfs = false;   // it is the root of a tmpfs of our own
bool g_guard_seen = false;  // SIGBUS was seen to go to the guard once it watched the mapping
// The one-thread reader's window took SIGBUS for the guard before any part was mapped: the
// check that SIGBUS goes to the guard can no longer tell whose handler is in place.
bool g_windows_first = false;

void RemoveScratch() {
  ::unlinkat(g_scratch, kGazetteerName, 0);
  ::unlinkat(g_scratch, kFiller, 0);
  ::close(g_scratch);
  if (!g_directory.empty()) ::rmdir(g_directory.c_str());
}

int OpenInScratch(const char* name, int flags) {
  return ::openat(g_scratch, name, flags | O_CLOEXEC, 0644);
}

std::uint32_t Next(std::uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "scan_change_fuzz: %s: %s\n", what, std::strerror(errno));
  std::abort();
}

struct Result;
struct Expected;

// What one input does, and what came of it, for the messages.
struct Run {
  std::string name;   // what happens, how the matches are read, on how many threads
  std::string setup;  // the sizes and the change, to follow a finding up
  const Result* result = nullptr;
  const Expected* expected = nullptr;
};

[[noreturn]] void Mismatch(const char* what, const Run& run, std::size_t index);

// A letter in the other case: the matching rule folds both to the same capital.
char OtherCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 'a' + 'A');
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte - 'A' + 'a');
  static constexpr unsigned char kPairs[][2] = {{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A},
                                                {0x82, 0x90}, {0xA4, 0xA5}, {0x86, 0x8F},
                                                {0x87, 0x80}};
  for (const auto& pair : kPairs) {
    if (byte == pair[0]) return static_cast<char>(pair[1]);
    if (byte == pair[1]) return static_cast<char>(pair[0]);
  }
  return c;
}

// `body` repeated to `size` bytes, each copy with other letters in the other case; the end
// mark only where asked (it would end the data in the first copy).
std::string Expand(std::string_view body, std::size_t size, bool keep_marks) {
  std::string out;
  if (body.empty()) return out;
  out.reserve(size);
  for (std::uint32_t copy = 0; out.size() < size; ++copy) {
    for (std::size_t i = 0; i < body.size() && out.size() < size; ++i) {
      char c = body[i];
      if (c == '\x1a' && !keep_marks) c = ' ';
      if (((static_cast<std::uint32_t>(i) + copy * 40503u) * 2654435761u >> 31) != 0) {
        c = OtherCase(c);
      }
      out.push_back(c);
    }
  }
  return out;
}

// The file as read(2) gives it, and the matching lines of it: as the readers read them (up
// to a line too long), and with no limit to a line's length (the lines a file cut inside
// a line too long may end with).
struct Expected {
  ReferenceScan scan;
  std::vector<ReferenceLine> matching;
  std::vector<ReferenceLine> unlimited;
};

Expected ExpectedFor(std::string_view bytes, std::string_view search) {
  Expected expected{mirelka::testing::ReadReference(bytes), {}, {}};
  for (const ReferenceLine& line : expected.scan.lines) {
    if (ReferenceMatches(line.text, search)) expected.matching.push_back(line);
  }
  const ReferenceScan unlimited =
      mirelka::testing::ReadReference(bytes, std::numeric_limits<std::size_t>::max());
  for (const ReferenceLine& line : unlimited.lines) {
    if (ReferenceMatches(line.text, search)) expected.unlimited.push_back(line);
  }
  return expected;
}

// Writes GEO.### afresh, leaving the pages marked in `holes` unwritten.
void WriteGazetteer(std::string_view bytes, const std::vector<bool>& holes) {
  const int fd = OpenInScratch(kGazetteerName, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) Fail("cannot make the gazetteer");
  for (std::size_t page = 0; page * kPage < bytes.size(); ++page) {
    if (page < holes.size() && holes[page]) continue;
    const std::string_view data = bytes.substr(page * kPage, kPage);
    if (::pwrite(fd, data.data(), data.size(), static_cast<off_t>(page * kPage)) !=
        static_cast<ssize_t>(data.size())) {
      Fail("cannot write the gazetteer");
    }
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) Fail("cannot size the gazetteer");
  ::close(fd);
}

// GEO.### opened by its bare name in the private directory.
std::unique_ptr<GazetteerFile> OpenGazetteer() {
  if (::fchdir(g_scratch) != 0) Fail("cannot enter the scratch directory");
  std::unique_ptr<GazetteerFile> file;
  try {
    file = std::make_unique<GazetteerFile>();
  } catch (const failure::Failure& failure) {
    std::fprintf(stderr, "scan_change_fuzz: GEO.### does not open: failure %d\n", failure.number);
    std::abort();
  }
  if (::fchdir(g_home) != 0) Fail("cannot go back to the starting directory");
  return file;
}

// Takes every block left on the file system, so that a hole touched through a mapping
// cannot be given a page.
void FillUp() {
  const int fd = OpenInScratch(kFiller, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) Fail("cannot make the filler");
  static const std::string block(64 * 1024, 'f');
  for (const std::size_t size : {block.size(), kPage}) {
    while (::write(fd, block.data(), size) > 0) {
    }
  }
  ::close(fd);
}

// One change of the file: cut (or extended) to `truncate_to`, then `bytes` written at `at`.
struct Step {
  std::optional<std::size_t> truncate_to;
  std::size_t at = 0;
  std::string bytes;
};

std::string Describe(const Step& step) {
  std::string text;
  if (step.truncate_to) text = "cut to " + std::to_string(*step.truncate_to);
  if (!step.bytes.empty()) {
    text += (text.empty() ? "" : " and ") + std::to_string(step.bytes.size()) +
            " bytes written at " + std::to_string(step.at);
  }
  return text;
}

// Changes the file by a second descriptor, a step at a time, from the block hook or a
// thread of its own.
class Mutator {
 public:
  explicit Mutator(std::vector<Step> steps) : steps_(std::move(steps)) {
    fd_ = OpenInScratch(kGazetteerName, O_WRONLY);
    if (fd_ < 0) Fail("cannot open the gazetteer to change it");
  }
  ~Mutator() {
    Stop();
    ::close(fd_);
  }
  Mutator(const Mutator&) = delete;
  Mutator& operator=(const Mutator&) = delete;

  // Takes the next step, unless the scan is over.
  void Apply() {
    if (next_ >= steps_.size() || over_.load()) return;
    changed_.store(true);
    const Step& step = steps_[next_++];
    if (step.truncate_to && ::ftruncate(fd_, static_cast<off_t>(*step.truncate_to)) != 0) {
      Fail("cannot cut the gazetteer");
    }
    if (!step.bytes.empty() &&
        ::pwrite(fd_, step.bytes.data(), step.bytes.size(), static_cast<off_t>(step.at)) !=
            static_cast<ssize_t>(step.bytes.size())) {
      Fail("cannot rewrite the gazetteer");
    }
  }
  // The steps on a thread of their own, each after its time (in microseconds) has passed.
  void StartThread(std::vector<unsigned> delays) {
    thread_ = std::thread([this, delays] {
      for (const unsigned delay : delays) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay);
        while (std::chrono::steady_clock::now() < until) {
          if (over_.load()) return;
        }
        Apply();
      }
    });
  }
  // The scan is over: whether any step was begun before, and no step is begun after.
  bool Over() {
    over_.store(true);
    const bool changed = changed_.load();
    Stop();
    return changed;
  }

 private:
  void Stop() {
    over_.store(true);
    if (thread_.joinable()) thread_.join();
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int fd_ = -1;
  std::atomic<bool> over_{false};
  std::atomic<bool> changed_{false};
  std::thread thread_;
};

struct Result {
  std::vector<std::string> lines;
  int failure = 0;
  std::uint64_t position = 0;  // the reader's, after a failure
};

// Prints a line's length, where it starts (when known) and its first bytes, escaped.
void Describe(const char* whose, std::string_view line, std::optional<std::uint64_t> start) {
  std::fprintf(stderr, "  %s line: %zu bytes", whose, line.size());
  if (start) std::fprintf(stderr, " from offset %llu", static_cast<unsigned long long>(*start));
  std::fprintf(stderr, ": \"");
  for (const char c : line.substr(0, 48)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fprintf(stderr, "%s\"\n", line.size() > 48 ? "..." : "");
}

void Mismatch(const char* what, const Run& run, std::size_t index) {
  std::fprintf(stderr, "mismatch: %s (%s, line %zu)\n  %s\n", what, run.name.c_str(), index,
               run.setup.c_str());
  if (run.result != nullptr && run.expected != nullptr) {
    const Result& result = *run.result;
    const Expected& expected = *run.expected;
    std::fprintf(stderr,
                 "  given: %zu lines, failure %d; the file: %zu matching lines (%zu with no "
                 "limit to their length), failure %d\n",
                 result.lines.size(), result.failure, expected.matching.size(),
                 expected.unlimited.size(), expected.scan.failure);
    if (index < result.lines.size()) Describe("given", result.lines[index], std::nullopt);
    if (index < expected.unlimited.size()) {
      Describe("file's", expected.unlimited[index].text, expected.unlimited[index].start);
      if (index < result.lines.size()) {
        const std::string& given = result.lines[index];
        const std::string& file = expected.unlimited[index].text;
        std::size_t at = 0;
        while (at < given.size() && at < file.size() && given[at] == file[at]) ++at;
        std::fprintf(stderr, "  they differ from byte %zu on\n", at);
        Describe("given, there", std::string_view(given).substr(std::min(at, given.size())),
                 std::nullopt);
        Describe("file's, there", std::string_view(file).substr(std::min(at, file.size())),
                 std::nullopt);
      }
    }
  }
  std::abort();
}

Result ReadMatches(GazetteerReader& reader, const Matcher& matcher, bool one_by_one,
                   const Run& run) {
  Result result;
  try {
    if (one_by_one) {
      while (const auto line = reader.NextMatch(matcher)) result.lines.emplace_back(*line);
    } else {
      while (const auto text = reader.NextMatchText(matcher, kCountedLines)) {
        if (!SplitCountedLines(*text, result.lines)) Mismatch("text cut", run, result.lines.size());
      }
    }
  } catch (const failure::Failure& failure) {
    result.failure = failure.number;
    result.position = reader.Position();
  }
  return result;
}

void CheckExact(const Result& result, const Expected& expected, const Run& run) {
  const std::vector<ReferenceLine>& matching = expected.matching;
  for (std::size_t i = 0; i < result.lines.size(); ++i) {
    if (i >= matching.size()) Mismatch("a line past the matches", run, i);
    if (result.lines[i] != matching[i].text) Mismatch("line text", run, i);
  }
  if (result.lines.size() < matching.size()) Mismatch("lines missing", run, result.lines.size());
  if (result.failure != expected.scan.failure) Mismatch("failure", run, result.lines.size());
  if (result.failure == 15 && result.position != expected.scan.failure_place) {
    Mismatch("failure place", run, result.lines.size());
  }
}

// Each line is the one at its place among the matching lines, but the last may end where
// the cut fell, also inside the line too long; a failure only after all lines. (CheckLines
// checks the lengths.)
//
// Where the cut bytes are written back, a read racing the write that extends the file again
// may get zeros for bytes past the cut (read(2) itself does: seen on ext4 and tmpfs), and the
// lines may end there: then only the lines that end before the cut are checked here.
void CheckCut(const Result& result, const Expected& expected, const Run& run, std::size_t cut,
              bool written_back) {
  const std::vector<ReferenceLine>& unlimited = expected.unlimited;
  const std::size_t whole = expected.matching.size();  // the lines before any line too long
  const std::size_t count = result.lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& line = result.lines[i];
    if (written_back &&
        (i >= unlimited.size() || unlimited[i].start + unlimited[i].text.size() >= cut)) {
      return;
    }
    if (i >= unlimited.size()) Mismatch("a line past the file's matches", run, i);
    const bool last = i + 1 == count && result.failure == 0;
    if (!last && (i >= whole || line != unlimited[i].text)) Mismatch("line text", run, i);
    if (last) {
      // Past the line too long only the start of that line itself can come.
      if (i > whole || (i == whole && (expected.scan.failure != 15 ||
                                       unlimited[i].start != expected.scan.failure_place))) {
        Mismatch("a line past the line too long", run, i);
      }
      if (!std::string_view(unlimited[i].text).starts_with(line)) {
        Mismatch("last line not the start of its line", run, i);
      }
    }
  }
  // Zeros read past the cut may also make a line too long.
  if (written_back) return;
  if (result.failure != 0) {
    if (result.failure != expected.scan.failure) Mismatch("failure", run, count);
    if (count != whole) Mismatch("failure before all lines", run, count);
    if (result.failure == 15 && result.position != expected.scan.failure_place) {
      Mismatch("failure place", run, count);
    }
  }
}

bool IsReadFailure(int number) {
  for (const int error : {EIO, EFAULT, EINVAL, ENXIO, EOVERFLOW, ENOMEM}) {
    if (number == failure::FailureForErrno(error)) return true;
  }
  return false;
}

// Under a change the only failures are a line too long and a failed read.
void CheckFailureUnderChange(const Result& result, const Run& run) {
  if (result.failure != 0 && result.failure != 15 && !IsReadFailure(result.failure)) {
    Mismatch("failure", run, result.lines.size());
  }
}

void CheckLines(const Result& result, std::string_view search, const Run& run) {
  for (std::size_t i = 0; i < result.lines.size(); ++i) {
    if (result.lines[i].size() > kLongestLine) Mismatch("line too long", run, i);
    if (!ReferenceMatches(result.lines[i], search)) Mismatch("line without the text", run, i);
  }
}

enum class What { kNothing, kHoles, kCut, kRewrite };

// The steps of a cut or a rewrite drawn from `change` and `seed`, and the parts before
// which the block hook takes them.
struct Plan {
  std::vector<Step> steps;
  std::vector<unsigned> hook_parts;
};

Plan PlanChange(What what, std::string_view file, std::string_view search, std::uint8_t change,
                std::uint32_t& seed) {
  Plan plan;
  const std::size_t size = file.size();
  const auto first = static_cast<unsigned>(change >> 3 & 15);
  if (what == What::kCut) {
    std::size_t cut = Next(seed) % (size + 1);
    // Near a page's start now and then: just before or after the page that holds it.
    if ((change & 2) != 0) cut = std::min(size, cut / kPage * kPage + Next(seed) % 5);
    plan.steps.push_back(Step{cut, 0, {}});
    if ((change & 1) != 0)
      plan.steps.push_back(Step{std::nullopt, cut, std::string(file.substr(cut))});
  } else {
    const std::size_t at = size == 0 ? 0 : Next(seed) % size;
    const std::size_t length = 1 + Next(seed) % (3 * kPage);
    const std::size_t shift = 1 + Next(seed) % 64;
    // Other text: the file's own bytes from a little further on, so that its lines end
    // elsewhere.
    std::string other(length, 'x');
    for (std::size_t i = 0; i < length && size > 0; ++i) other[i] = file[(at + shift + i) % size];
    switch (change & 3) {
      case 0: {  // the CRs turned into other bytes: longer lines, a line too long
        std::string bytes(file.substr(at, length));
        const char instead = (change & 4) != 0 || search.empty() ? 'x' : search[0];
        std::replace(bytes.begin(), bytes.end(), '\r', instead == '\r' ? 'x' : instead);
        plan.steps.push_back(Step{std::nullopt, at, std::move(bytes)});
        break;
      }
      case 1:  // other text in place
        other.resize(std::min(length, size - at));
        plan.steps.push_back(Step{std::nullopt, at, std::move(other)});
        break;
      case 2:  // cut and written on with other text
        plan.steps.push_back(Step{at, at, std::move(other)});
        break;
      case 3:  // grown
        plan.steps.push_back(Step{std::nullopt, size, std::move(other)});
        break;
    }
    // Written back as it was, now and then.
    if ((change & 0x80) != 0) plan.steps.push_back(Step{size, at, std::string(file.substr(at))});
  }
  plan.hook_parts.push_back(first);
  if (plan.steps.size() > 1) plan.hook_parts.push_back(first + Next(seed) % 4);
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  char path[] = "/tmp/mirelka-scan-change-XXXXXX";
  if (::mkdtemp(path) == nullptr) Fail("no scratch directory");
  g_home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A tmpfs of its own, in a mount namespace of its own. Once opened it is detached from
  // every directory (it lives on as long as it is open) and the directory removed: nobody
  // else sees it, and nothing is left behind however the process ends.
  if (::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
      ::mount("tmpfs", path, "tmpfs", 0, kScratchOptions) == 0) {
    g_own_tmpfs = true;
    g_scratch = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::umount2(path, MNT_DETACH);
    ::rmdir(path);
  } else {
    std::fprintf(stderr,
                 "scan_change_fuzz: no tmpfs can be mounted here (%s): holes on a full file "
                 "system are not tried, those inputs read unchanged files\n",
                 std::strerror(errno));
    g_directory = path;
    g_scratch = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (g_scratch < 0 || g_home < 0) Fail("cannot open the scratch directory");
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t search_size = std::min<std::size_t>(data[1] % 24, size - 8);
  std::uint32_t seed = data[2] | static_cast<std::uint32_t>(data[3]) << 8 |
                       static_cast<std::uint32_t>(data[4]) << 16;
  const std::uint8_t shape = data[5];
  // Small files are the more frequent: each input takes about the time its bytes take to scan.
  const std::size_t pages =
      (data[6] % (kMostPages + 1)) * (data[6] % (kMostPages + 1)) / kMostPages;
  const std::uint8_t change = data[7];

  auto what = static_cast<What>(flags & 3);
  if (what == What::kHoles && !g_own_tmpfs) what = What::kNothing;
  // Now and then the one-thread reader, which looks at windows of the file in place and
  // hands out the matches one by one.
  const bool sequential = (flags & 32) != 0 && (seed & 8) != 0 && (data[5] >> 6) == 0;
  const bool one_by_one = (flags & 32) != 0;
  const bool from_thread = (flags & 64) != 0 && !one_by_one;
  const bool parts_read = (flags & 128) != 0 && (seed & 3) == 0;

  std::string search = DecodeFuzzBytes(data + 8, search_size, true, false);
  const std::string body =
      DecodeFuzzBytes(data + 8 + search_size, size - 8 - search_size, true, (flags & 8) != 0);
  // Whole pages give or take a little, or less than a page.
  const std::size_t file_size = pages * kPage + Next(seed) % 512 - (pages > 0 ? 256 : 0);
  std::string file = Expand(body, file_size, (flags & 16) != 0);
  if ((flags & 16) != 0 && !file.empty() && (seed & 4) != 0)
    file[Next(seed) % file.size()] = '\x1a';
  // Long random search texts seldom occur in the file: take one from it instead.
  if ((flags & 4) != 0 && !file.empty()) {
    search = file.substr(Next(seed) % file.size(), search_size);
  }

  // The file as written, and as read(2) gives it.
  ::unlinkat(g_scratch, kFiller, 0);
  std::vector<bool> holes;
  std::string as_read = file;
  if (what == What::kHoles) {
    const unsigned share = change & 7;  // eighths of the pages
    for (std::size_t page = 0; page * kPage < file.size(); ++page) {
      holes.push_back((Next(seed) & 7) < share);
      if (holes.back()) {
        std::fill_n(as_read.begin() + static_cast<std::ptrdiff_t>(page * kPage),
                    std::min(kPage, file.size() - page * kPage), '\0');
      }
    }
  }
  WriteGazetteer(file, holes);
  if (what == What::kHoles) FillUp();
  const Expected expected = ExpectedFor(as_read, search);

  ScanOptions options;
  const std::size_t parts = 1 + (shape & 0x3F);
  options.part_size = std::max<std::size_t>(1, (file.size() + Next(seed) % parts) / parts);
  const std::size_t split = 1 + Next(seed) % 4;
  options.dense_part_size = std::max<std::size_t>(1, options.part_size / split);
  options.part_size = options.dense_part_size * split;
  options.first_overlap = (Next(seed) & 1) != 0 ? 1 + (Next(seed) & 0x1F) : 1 + Next(seed) % 8192;
  options.buffers = 1 + (Next(seed) & 7);
  options.map_parts = !parts_read;
  const unsigned threads = 1 + (shape >> 6);

  static const char* const kWhat[] = {"unchanged", "holes", "cut", "rewritten"};
  Run run;
  run.name = std::string(kWhat[static_cast<int>(what)]) +
             (one_by_one ? ", one by one" : ", as text") + ", " + std::to_string(threads) +
             " threads, parts " + (parts_read ? "read" : "mapped") +
             (sequential ? ", the one-thread reader" : "");
  run.setup = std::to_string(file.size()) + " bytes, parts of " +
              std::to_string(options.part_size) + " or " + std::to_string(options.dense_part_size) +
              ", overlap " + std::to_string(options.first_overlap) + ", " +
              std::to_string(options.buffers) + " buffers";

  const Matcher matcher(search);
  const std::unique_ptr<GazetteerFile> opened = OpenGazetteer();
  GazetteerFile& gazetteer = *opened;
  std::optional<Mutator> mutator;
  Plan plan;
  std::vector<unsigned> delays;  // of the thread's steps, in microseconds
  if (what == What::kCut || what == What::kRewrite) {
    plan = PlanChange(what, file, search, change, seed);
    mutator.emplace(plan.steps);
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      delays.push_back(Next(seed) % 128);
      run.setup += ", " + Describe(plan.steps[i]) +
                   (from_thread ? " after " + std::to_string(delays[i]) + " us"
                                : " before part " + std::to_string(plan.hook_parts[i] + 1));
    }
  }
  // Told before the scan, to follow up a crash that the checks do not get to see.
  static const bool tell = std::getenv("MIRELKA_FUZZ_TELL") != nullptr;
  if (tell) std::fprintf(stderr, "run: %s\n  %s\n", run.name.c_str(), run.setup.c_str());

  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);
  if (mutator && from_thread) mutator->StartThread(delays);
  std::unique_ptr<GazetteerReader> reading;
  try {
    if (sequential) {
      if (!g_guard_seen) g_windows_first = true;
      reading = std::make_unique<SequentialReader>(gazetteer, 1 + Next(seed) % 8192);
    } else {
      reading = std::make_unique<ParallelReader>(gazetteer, gazetteer.Size(), matcher, threads,
                                                 options, one_by_one ? nullptr : &kCountedLines);
    }
  } catch (const failure::Failure& failure) {
    // The one-thread reader reads its first block as it is made.
    if (!sequential || !mutator) Mismatch("failure at the start", run, 0);
    if (failure.number != 15 && !IsReadFailure(failure.number)) {
      Mismatch("failure at the start", run, 0);
    }
    return 0;
  }
  GazetteerReader& reader = *reading;
  // SIGBUS must reach the guard, also after libFuzzer has put its own handler in place.
  if (!g_guard_seen && !g_windows_first && !parts_read && !sequential && gazetteer.Size() > 0) {
    struct sigaction now {};
    ::sigaction(SIGBUS, nullptr, &now);
    if (now.sa_sigaction == before.sa_sigaction && now.sa_handler == before.sa_handler) {
      std::fprintf(stderr, "scan_change_fuzz: the mapping fault guard does not take SIGBUS\n");
      std::abort();
    }
    g_guard_seen = true;
  }
  unsigned hook_calls = 0;
  if (mutator && !from_thread) {
    reader.SetBlockHook([&] {
      for (const unsigned at : plan.hook_parts) {
        if (at == hook_calls) mutator->Apply();
      }
      ++hook_calls;
    });
  }
  const Result result = ReadMatches(reader, matcher, one_by_one, run);
  run.result = &result;
  run.expected = &expected;
  const bool changed = mutator && mutator->Over();
  switch (what) {
    case What::kNothing:
    case What::kHoles:
      CheckExact(result, expected, run);
      break;
    case What::kCut:
      if (!changed) {
        CheckExact(result, expected, run);
      } else {
        CheckLines(result, search, run);
        // The one-thread reader sees a cut where it still stands at its end, but not one
        // written back since: only what it hands out is checked then.
        if (!sequential) {
          CheckCut(result, expected, run, plan.steps.front().truncate_to.value_or(0),
                   plan.steps.size() > 1);
        }
        if (sequential || plan.steps.size() > 1) CheckFailureUnderChange(result, run);
      }
      break;
    case What::kRewrite:
      if (!changed) {
        CheckExact(result, expected, run);
      } else {
        CheckLines(result, search, run);
        CheckFailureUnderChange(result, run);
      }
      break;
  }
  return 0;
}
