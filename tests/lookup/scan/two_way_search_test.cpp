// The linear search the matcher falls back on, with every variant's comparison, against a
// naive search.
#include "lookup/scan/two_way_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lookup/scan/candidate_search.hpp"
#include "lookup/scan/matching.hpp"
#include "tests/support/search_variants.hpp"

namespace mirelka::scan {
namespace {

using testing::NaiveFind;
using testing::RandomText;
using testing::SetName;
using testing::SupportedSets;

// For each byte of a folded text, the other byte that folds to it, or itself.
std::string OtherForms(const std::string& folded) {
  std::string other = folded;
  for (char& c : other) {
    for (int b = 0; b < 256; ++b) {
      if (b != static_cast<unsigned char>(c) &&
          FoldCase(std::string(1, static_cast<char>(b)))[0] == c) {
        c = static_cast<char>(b);
        break;
      }
    }
  }
  return other;
}

TEST(TwoWaySearch, FindsTheFirstPlaceForEveryPatternOfTwoLetters) {
  // Every pattern of up to 8 letters over {a, b}, with every variant's comparison, in
  // random texts of both letters in both cases: the factorisation's periodic and
  // non-periodic cases both.
  std::mt19937 random(3);
  std::vector<std::string> patterns;
  for (std::size_t size = 1; size <= 8; ++size) {
    for (std::uint32_t bits = 0; bits < (1u << size); ++bits) {
      std::string pattern(size, 'a');
      for (std::size_t i = 0; i < size; ++i) {
        if ((bits >> i) & 1) pattern[i] = 'b';
      }
      patterns.push_back(pattern);
    }
  }
  // Longer ones, compared over more than one step of the widest variant.
  for (int i = 0; i < 300; ++i) {
    std::string pattern = RandomText(random, 9 + random() % 70, "ab");
    if (i % 3 == 0) pattern = std::string(pattern.size() - 1, 'a') + "b";
    patterns.push_back(pattern);
  }
  for (const std::string& pattern : patterns) {
    const std::string folded = FoldCase(pattern);
    for (const auto set : SupportedSets()) {
      const TwoWaySearch search(folded, OtherForms(folded), set);
      for (int round = 0; round < 20; ++round) {
        std::string text = RandomText(random, random() % 120, round % 2 != 0 ? "abAB" : "aaaaAb");
        if (round % 4 == 0 && text.size() >= pattern.size()) {
          text.replace(random() % (text.size() - pattern.size() + 1), pattern.size(), pattern);
        }
        const char* found = search.Find(text.data(), text.data() + text.size());
        ASSERT_EQ(
            found == nullptr ? std::string::npos : static_cast<std::size_t>(found - text.data()),
            NaiveFind(text, pattern))
            << text << " / " << pattern << " " << SetName(set);
      }
    }
  }
}

}  // namespace
}  // namespace mirelka::scan
