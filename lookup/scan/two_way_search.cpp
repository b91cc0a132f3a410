// The two-way search: the critical factorisation of the folded search text, and the search.
#include "lookup/scan/two_way_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace mirelka::scan {

namespace {

// Places looked at one by one before the fast search for the next fit of the anchor.
constexpr std::ptrdiff_t kNearPlaces = 4;

// The start of the maximal suffix of `x` for the byte order (or its reverse) and that
// suffix's period, as 0-based index - 1 (so -1 when the whole text is the suffix).
std::pair<std::ptrdiff_t, std::ptrdiff_t> MaximalSuffix(const std::string& x, bool reverse) {
  const auto m = static_cast<std::ptrdiff_t>(x.size());
  std::ptrdiff_t start = -1;  // the suffix begins at start + 1
  std::ptrdiff_t j = 0;
  std::ptrdiff_t k = 1;
  std::ptrdiff_t period = 1;
  while (j + k < m) {
    const auto a = static_cast<std::uint8_t>(x[static_cast<std::size_t>(j + k)]);
    const auto b = static_cast<std::uint8_t>(x[static_cast<std::size_t>(start + k)]);
    if (reverse ? a > b : a < b) {
      j += k;
      k = 1;
      period = j - start;
    } else if (a == b) {
      if (k != period) {
        ++k;
      } else {
        j += period;
        k = 1;
      }
    } else {
      start = j;
      j = start + 1;
      k = period = 1;
    }
  }
  return {start, period};
}

}  // namespace

TwoWaySearch::TwoWaySearch(std::string folded, std::string other_forms, MatchRun run,
                           CandidateSearch skip)
    : pattern_(std::move(folded)), other_forms_(std::move(other_forms)), run_(run), skip_(skip) {
  const auto [start1, period1] = MaximalSuffix(pattern_, false);
  const auto [start2, period2] = MaximalSuffix(pattern_, true);
  // The later of the two maximal suffixes gives a critical factorisation.
  if (start1 > start2) {
    split_ = start1;
    period_ = period1;
  } else {
    split_ = start2;
    period_ = period2;
  }
  const auto m = static_cast<std::ptrdiff_t>(pattern_.size());
  periodic_ = period_ + split_ + 1 <= m && std::memcmp(pattern_.data(), pattern_.data() + period_,
                                                       static_cast<std::size_t>(split_ + 1)) == 0;
  if (!periodic_) period_ = std::max(split_ + 1, m - split_ - 1) + 1;
  const auto anchor = static_cast<std::size_t>(split_ + 1);
  const auto folded_byte = static_cast<std::uint8_t>(pattern_[anchor]);
  const auto other_byte = static_cast<std::uint8_t>(other_forms_[anchor]);
  anchor_ = Probes{anchor, anchor, {folded_byte, other_byte}, {folded_byte, other_byte}};
}

const char* TwoWaySearch::Find(const char* first, const char* end) const {
  const auto m = static_cast<std::ptrdiff_t>(pattern_.size());
  const std::ptrdiff_t n = end - first;
  const auto* x = reinterpret_cast<const std::uint8_t*>(pattern_.data());
  const auto* x2 = reinterpret_cast<const std::uint8_t*>(other_forms_.data());
  const auto* y = reinterpret_cast<const std::uint8_t*>(first);
  auto same = [&](std::ptrdiff_t i, std::ptrdiff_t at) { return x[i] == y[at] || x2[i] == y[at]; };
  // The first index from `i` on where the place `j` differs from the search text, or m; the
  // forward comparisons go many bytes at a time.
  auto run = [&](std::ptrdiff_t i, std::ptrdiff_t j) {
    return static_cast<std::ptrdiff_t>(
        run_(first + j, x, x2, static_cast<std::size_t>(i), static_cast<std::size_t>(m)));
  };
  // The next place from `j` on whose byte at the anchor fits, as a first comparison there
  // would find; false when there is none. Two-way itself would move on by one from a place
  // that fails there and remember nothing, so passing such places over keeps its bounds.
  const auto anchor = static_cast<std::ptrdiff_t>(anchor_.offset1);
  auto skip = [&](std::ptrdiff_t& j) {
    // Where a place failed near its end, the next fit is mostly a few bytes on (past the
    // rest of a line and its line end): looked at here, without a call.
    for (const std::ptrdiff_t near = std::min(j + kNearPlaces, n - m + 1); j < near; ++j) {
      if (same(anchor, j + anchor)) return true;
    }
    if (j > n - m) return false;
    const char* place = skip_(anchor_, first + j, first + (n - m) + 1);
    if (place == nullptr) return false;
    j = place - first;
    return true;
  };
  std::ptrdiff_t j = 0;  // the place tried
  if (periodic_) {
    std::ptrdiff_t memory = -1;  // x[0 .. memory] is known to match at j
    while (j <= n - m) {
      if (memory < 0 && !skip(j)) return nullptr;
      std::ptrdiff_t i = run(std::max(split_, memory) + 1, j);
      if (i >= m) {
        i = split_;
        while (i > memory && same(i, i + j)) --i;
        if (i <= memory) return first + j;
        j += period_;
        memory = m - period_ - 1;
      } else {
        j += i - split_;
        memory = -1;
      }
    }
  } else {
    while (j <= n - m) {
      if (!skip(j)) return nullptr;
      std::ptrdiff_t i = run(split_ + 1, j);
      if (i >= m) {
        i = split_;
        while (i >= 0 && same(i, i + j)) --i;
        if (i < 0) return first + j;
        j += period_;
      } else {
        j += i - split_;
      }
    }
  }
  return nullptr;
}

}  // namespace mirelka::scan
