// Helpers of the matcher's tests: the search variants this machine runs, their names, a
// naive search to compare them with, and random texts that make matches and near misses
// frequent.
#pragma once

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/scan/candidate_search.hpp"
#include "lookup/scan/matching.hpp"

namespace mirelka::testing {

// The first place where the folded pattern occurs in the folded text, or npos.
inline std::size_t NaiveFind(std::string_view text, std::string_view pattern) {
  const std::string folded_text = scan::FoldCase(text);
  const std::string folded_pattern = scan::FoldCase(pattern);
  return folded_text.find(folded_pattern);
}

inline std::vector<scan::InstructionSet> SupportedSets() {
  std::vector<scan::InstructionSet> sets;
  for (const auto set : {scan::InstructionSet::kPortable, scan::InstructionSet::kSse2,
                         scan::InstructionSet::kAvx2, scan::InstructionSet::kNeon}) {
    if (scan::Supports(set)) sets.push_back(set);
  }
  return sets;
}

inline const char* SetName(scan::InstructionSet set) {
  switch (set) {
    case scan::InstructionSet::kAvx2:
      return "avx2";
    case scan::InstructionSet::kSse2:
      return "sse2";
    case scan::InstructionSet::kNeon:
      return "neon";
    default:
      return "portable";
  }
}

// Random texts over a few letters in both cases (and bytes that fold or do not), so that
// candidates, near misses and matches are frequent.
inline std::string RandomText(std::mt19937& random, std::size_t size, std::string_view alphabet) {
  std::string text(size, '\0');
  for (char& c : text) c = alphabet[random() % alphabet.size()];
  return text;
}

}  // namespace mirelka::testing
