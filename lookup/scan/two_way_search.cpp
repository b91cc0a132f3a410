// The two-way search: the critical factorisation of the folded search text.
#include "lookup/scan/two_way_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace mirelka::scan {

namespace {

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

TwoWaySearch::TwoWaySearch(std::string folded, std::string other_forms, InstructionSet set)
    : pattern_(std::move(folded)), other_forms_(std::move(other_forms)), find_(TwoWayFindFor(set)) {
  const auto [start1, period1] = MaximalSuffix(pattern_, false);
  const auto [start2, period2] = MaximalSuffix(pattern_, true);
  // The later of the two maximal suffixes gives a critical factorisation.
  std::ptrdiff_t split = start2;
  std::ptrdiff_t period = period2;
  if (start1 > start2) {
    split = start1;
    period = period1;
  }
  const auto m = static_cast<std::ptrdiff_t>(pattern_.size());
  const bool periodic =
      period + split + 1 <= m && std::memcmp(pattern_.data(), pattern_.data() + period,
                                             static_cast<std::size_t>(split + 1)) == 0;
  if (!periodic) period = std::max(split + 1, m - split - 1) + 1;
  const auto anchor = static_cast<std::size_t>(split + 1);
  const auto folded_byte = static_cast<std::uint8_t>(pattern_[anchor]);
  const auto other_byte = static_cast<std::uint8_t>(other_forms_[anchor]);
  plan_ = TwoWayPlan{reinterpret_cast<const std::uint8_t*>(pattern_.data()),
                     reinterpret_cast<const std::uint8_t*>(other_forms_.data()),
                     m,
                     split,
                     period,
                     periodic,
                     Probes{anchor, anchor, {folded_byte, other_byte}, {folded_byte, other_byte}}};
}

}  // namespace mirelka::scan
