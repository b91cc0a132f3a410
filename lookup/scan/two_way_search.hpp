// A substring search whose time is linear in the bytes searched, whatever the text and the
// search text: the two-way algorithm (Crochemore and Perrin), over folded bytes. It backs
// the fast candidate search when candidates keep failing their comparison. Like the
// candidate search, it is one algorithm (Find below) compiled over each instruction set's
// layer, so that its comparisons and its search for the next fitting place are inlined.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lookup/scan/candidate_search.hpp"

namespace mirelka::scan {

// What the search needs of the search text.
struct TwoWayPlan {
  const std::uint8_t* pattern = nullptr;      // the folded search text
  const std::uint8_t* other_forms = nullptr;  // at each place the other byte that folds there
  std::ptrdiff_t size = 0;
  // The critical factorisation pattern = u v with |u| = split + 1, and the period to shift
  // by; `periodic` when u is a suffix of v's prefix of length period (then the part
  // already matched is remembered across shifts).
  std::ptrdiff_t split = 0;
  std::ptrdiff_t period = 1;
  bool periodic = false;
  // The first byte of v (at offset split + 1) in both its forms: a place where the text
  // does not hold it there fails at its first comparison and moves on by one, so such places
  // are passed over many at a time by the vector search instead.
  Probes anchor;
};

// The first place in [first, end) where the plan's text is, or nullptr.
using TwoWayFind = const char* (*)(const TwoWayPlan& plan, const char* first, const char* end);
// The search over one variant's layer; the variant must be supported (defined with the
// layers, in candidate_search.cpp).
TwoWayFind TwoWayFindFor(InstructionSet set);

class TwoWaySearch {
 public:
  // `folded` is the folded search text (not empty), `other_forms` at each place the other
  // byte that folds to the folded one there (or the folded byte again).
  TwoWaySearch(std::string folded, std::string other_forms, InstructionSet set);
  TwoWaySearch(const TwoWaySearch&) = delete;
  TwoWaySearch& operator=(const TwoWaySearch&) = delete;
  // The first place in [first, end) where every byte, folded, equals the search text's
  // byte at its place; nullptr when there is none. Each byte of the range is compared a
  // bounded number of times, and nothing outside the range is read.
  const char* Find(const char* first, const char* end) const { return find_(plan_, first, end); }

 private:
  std::string pattern_;
  std::string other_forms_;
  TwoWayPlan plan_;  // points into the two above
  TwoWayFind find_;
};

namespace two_way {

// Places looked at one by one before the fast search for the next fit of the anchor: where
// a place failed near its end, the next fit is mostly a few bytes on (past the rest of a
// line and its line end).
inline constexpr std::ptrdiff_t kNearPlaces = 4;

// The search over a layer `L` of candidate_search.hpp.
template <class L>
inline const char* Find(const TwoWayPlan& plan, const char* first, const char* end) {
  const std::ptrdiff_t m = plan.size;
  const std::ptrdiff_t n = end - first;
  const std::uint8_t* const x = plan.pattern;
  const std::uint8_t* const x2 = plan.other_forms;
  const auto* y = reinterpret_cast<const std::uint8_t*>(first);
  auto same = [&](std::ptrdiff_t i, std::ptrdiff_t at) { return x[i] == y[at] || x2[i] == y[at]; };
  // The first index from `i` on where the place `j` differs from the search text, or m; the
  // forward comparisons go many bytes at a time.
  auto run = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    return static_cast<std::ptrdiff_t>(candidate::Run<L>(
        first + j, x, x2, static_cast<std::size_t>(i), static_cast<std::size_t>(m)));
  };
  // The next place from `j` on whose byte at the anchor fits, as a first comparison there
  // would find; false when there is none. Two-way itself would move on by one from a place
  // that fails there and remember nothing, so passing such places over keeps its bounds.
  const auto anchor = static_cast<std::ptrdiff_t>(plan.anchor.offset1);
  auto skip = [&](std::ptrdiff_t& j) {
    for (const std::ptrdiff_t near = std::min(j + kNearPlaces, n - m + 1); j < near; ++j) {
      if (same(anchor, j + anchor)) return true;
    }
    if (j > n - m) return false;
    const char* place = candidate::Search<L>(plan.anchor, first + j, first + (n - m) + 1);
    if (place == nullptr) return false;
    j = place - first;
    return true;
  };
  const std::ptrdiff_t split = plan.split;
  const std::ptrdiff_t period = plan.period;
  std::ptrdiff_t j = 0;  // the place tried
  if (plan.periodic) {
    std::ptrdiff_t memory = -1;  // x[0 .. memory] is known to match at j
    while (j <= n - m) {
      if (memory < 0 && !skip(j)) return nullptr;
      std::ptrdiff_t i = run(std::max(split, memory) + 1, j);
      if (i >= m) {
        i = split;
        while (i > memory && same(i, i + j)) --i;
        if (i <= memory) return first + j;
        j += period;
        memory = m - period - 1;
      } else {
        j += i - split;
        memory = -1;
      }
    }
  } else {
    while (j <= n - m) {
      if (!skip(j)) return nullptr;
      std::ptrdiff_t i = run(split + 1, j);
      if (i >= m) {
        i = split;
        while (i >= 0 && same(i, i + j)) --i;
        if (i < 0) return first + j;
        j += period;
      } else {
        j += i - split;
      }
    }
  }
  return nullptr;
}

}  // namespace two_way

}  // namespace mirelka::scan
