// Every variant of the matcher's search (AVX2, SSE2, NEON, plain words, and the linear fallback)
// against a naive search, on texts built to put matches and near misses everywhere.
#include "lookup/scan/candidate_search.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lookup/scan/matching.hpp"
#include "tests/support/search_variants.hpp"

namespace mirelka::scan {
namespace {

using testing::NaiveFind;
using testing::RandomText;
using testing::SetName;
using testing::SupportedSets;

// The program runs the vector layer of the processor it was built for, not the word layer.
TEST(CandidateSearch, TheBestVariantIsThisProcessorsVectorLayer) {
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  EXPECT_EQ(BestInstructionSet(), InstructionSet::kNeon);
#elif defined(__x86_64__)
  EXPECT_TRUE(BestInstructionSet() == InstructionSet::kAvx2 ||
              BestInstructionSet() == InstructionSet::kSse2);
#else
  EXPECT_EQ(BestInstructionSet(), InstructionSet::kPortable);
#endif
}

TEST(CandidateSearch, EveryVariantFindsWhatANaiveSearchFinds) {
  std::mt19937 random(12);
  const std::string alphabet = "aAbB\x84\x8e\r\n \xe1";
  for (const auto set : SupportedSets()) {
    SCOPED_TRACE(SetName(set));
    for (int round = 0; round < 3000; ++round) {
      const std::size_t pattern_size = 1 + random() % 40;
      const std::size_t text_size = random() % 200;
      std::string text = RandomText(random, text_size, alphabet);
      std::string pattern = RandomText(random, pattern_size, round % 2 != 0 ? "aAbB" : alphabet);
      // Often put the pattern (in another case) into the text, also at its very end.
      if (round % 3 != 0 && text.size() >= pattern.size()) {
        const std::size_t at = round % 5 == 0 ? text.size() - pattern.size()
                                              : random() % (text.size() - pattern.size() + 1);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
          text[at + i] = random() % 2 != 0 ? pattern[i] : FoldCase(pattern.substr(i, 1))[0];
        }
      }
      const Matcher matcher(pattern, set);
      // In a buffer of exactly the text's size, so that a read past the end is seen by
      // the address sanitizer.
      std::vector<char> exact(text.begin(), text.end());
      const char* found = matcher.Find(exact.data(), exact.data() + exact.size());
      const std::size_t expected = NaiveFind(text, pattern);
      ASSERT_EQ(
          found == nullptr ? std::string::npos : static_cast<std::size_t>(found - exact.data()),
          expected)
          << "text " << text << " pattern " << pattern;
    }
  }
}

// The search that also finds the end-of-file mark: the first match before the first mark,
// and when there is none, the data cut at that mark; with marks anywhere (inside a match,
// at a probe's place, first, last, several), and past the change to the linear search.
TEST(CandidateSearch, EveryVariantStopsAtTheFirstMarkAsANaiveSearchDoes) {
  std::mt19937 random(1226);
  const std::string alphabet = "aAbB\x84\x8e\r\n \xe1";
  for (const auto set : SupportedSets()) {
    SCOPED_TRACE(SetName(set));
    for (int round = 0; round < 3000; ++round) {
      const std::size_t pattern_size = 1 + random() % 40;
      std::string text = RandomText(random, random() % 200, alphabet);
      std::string pattern = RandomText(random, pattern_size, round % 2 != 0 ? "aAbB" : alphabet);
      if (round % 7 == 0) {  // a worst case of the probes: runs of one letter
        text.assign(300 + random() % 1500, 'a');
        pattern.assign(1 + random() % 60, 'A');
        if (round % 2 != 0) pattern.back() = 'b';
      } else if (text.size() >= pattern.size() && round % 3 != 0) {
        text.replace(random() % (text.size() - pattern.size() + 1), pattern.size(), pattern);
      }
      const int marks = round % 5 == 0 ? 0 : 1 + static_cast<int>(random() % 3);
      for (int m = 0; m < marks && !text.empty(); ++m) {
        const std::size_t at = round % 11 == 0   ? text.size() - 1
                               : round % 13 == 0 ? 0
                                                 : random() % text.size();
        text[at] = '\x1a';
      }
      const std::size_t cut = std::min(text.find('\x1a'), text.size());
      const std::size_t expected = NaiveFind(text.substr(0, cut), pattern);

      const Matcher matcher(pattern, set);
      std::vector<char> exact(text.begin(), text.end());
      const char* end = exact.data() + exact.size();
      const char* found = matcher.FindBeforeMark(exact.data(), end);
      ASSERT_EQ(
          found == nullptr ? std::string::npos : static_cast<std::size_t>(found - exact.data()),
          expected)
          << "text " << text << " pattern " << pattern;
      if (found == nullptr) {
        ASSERT_EQ(static_cast<std::size_t>(end - exact.data()), cut);
      }
    }
  }
}

TEST(Matcher, RunsOfOneLetterSearchedForLongerRunsStillFindTheMatch) {
  // Every place is a candidate and every candidate fails late: the search changes to the
  // linear one partway and must still find the one match far behind.
  const std::string search(255, 'a');
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::string(254, 'a') + "b\r\n";
  const std::size_t match_at = text.size() + 3;
  text += "xyz" + std::string(255, 'A') + "\r\n";
  for (const auto set : SupportedSets()) {
    const Matcher matcher(search, set);
    EXPECT_EQ(matcher.Find(text.data(), text.data() + text.size()), text.data() + match_at)
        << SetName(set);
    EXPECT_EQ(matcher.Find(text.data(), text.data() + match_at + 254), nullptr);
    // With the end mark: the linear search's match counts only before the first mark, and
    // without a match the end moves back to it.
    for (const std::size_t mark_at : {std::size_t{1000}, match_at - 1, match_at + 255}) {
      std::string marked = text;
      marked[mark_at] = '\x1a';
      const char* end = marked.data() + marked.size();
      const char* found = matcher.FindBeforeMark(marked.data(), end);
      if (mark_at > match_at) {
        EXPECT_EQ(found, marked.data() + match_at) << SetName(set);
      } else {
        EXPECT_EQ(found, nullptr) << SetName(set);
        EXPECT_EQ(end, marked.data() + mark_at) << SetName(set);
      }
    }
  }
}

// A text that ends where an unreadable page begins: no variant may read past its end.
class GuardPage {
 public:
  GuardPage() {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* map =
        ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    base_ = static_cast<char*>(map);
    if (::mprotect(base_ + page_, page_, PROT_NONE) != 0) {
      ::munmap(base_, 2 * page_);
      base_ = nullptr;
    }
  }
  ~GuardPage() {
    if (base_ != nullptr) ::munmap(base_, 2 * page_);
  }
  GuardPage(const GuardPage&) = delete;
  GuardPage& operator=(const GuardPage&) = delete;

  bool ok() const { return base_ != nullptr; }
  // Copies `text` to end right at the unreadable page; returns its first byte.
  char* Place(std::string_view text) {
    char* at = base_ + page_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return at;
  }

 private:
  std::size_t page_ = 0;
  char* base_ = nullptr;
};

TEST(CandidateSearch, NoVariantReadsPastTheEndOfTheText) {
  GuardPage guard;
  ASSERT_TRUE(guard.ok());
  for (const auto set : SupportedSets()) {
    SCOPED_TRACE(SetName(set));
    for (const std::string& search :
         std::vector<std::string>{"q", "qz", "zq", "quakenbr", std::string(70, 'a') + "z"}) {
      const Matcher matcher(search, set);
      for (std::size_t size = 0; size <= 200; ++size) {
        // Only near misses, then the text at the very end.
        std::string text(size, search.size() > 1 ? search[0] : 'x');
        char* begin = guard.Place(text);
        EXPECT_EQ(matcher.Find(begin, begin + size), nullptr) << size;
        const char* end = begin + size;
        EXPECT_EQ(matcher.FindBeforeMark(begin, end), nullptr) << size;
        EXPECT_EQ(end, begin + size) << size;
        if (size >= search.size()) {
          text.replace(size - search.size(), search.size(), FoldCase(search));
          begin = guard.Place(text);
          EXPECT_EQ(matcher.Find(begin, begin + size), begin + size - search.size()) << size;
          end = begin + size;
          EXPECT_EQ(matcher.FindBeforeMark(begin, end), begin + size - search.size()) << size;
          text.back() = '\x1a';  // the last byte the search looks at
          begin = guard.Place(text);
          end = begin + size;
          EXPECT_EQ(matcher.FindBeforeMark(begin, end), nullptr) << size;
          EXPECT_EQ(end, begin + size - 1) << size;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mirelka::scan
