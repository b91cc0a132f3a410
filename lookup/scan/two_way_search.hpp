// A substring search whose time is linear in the bytes searched, whatever the text and the
// search text: the two-way algorithm (Crochemore and Perrin), over folded bytes. It backs
// the fast candidate search when candidates keep failing their comparison.
#pragma once

#include <cstddef>
#include <string>

#include "lookup/scan/candidate_search.hpp"

namespace mirelka::scan {

class TwoWaySearch {
 public:
  // `folded` is the folded search text (not empty), `other_forms` at each place the other
  // byte that folds to the folded one there (or the folded byte again); `run` compares and
  // `skip` finds the next place whose byte at the factorisation's split fits.
  TwoWaySearch(std::string folded, std::string other_forms, MatchRun run, CandidateSearch skip);
  // The first place in [first, end) where every byte, folded, equals the search text's
  // byte at its place; nullptr when there is none. Each byte of the range is compared a
  // bounded number of times, and nothing outside the range is read.
  const char* Find(const char* first, const char* end) const;

 private:
  std::string pattern_;
  std::string other_forms_;
  MatchRun run_;
  CandidateSearch skip_;
  // The first byte of v (at offset split_ + 1) in both its forms: a place where the text
  // does not hold it there fails at its first comparison and moves on by one, so such places
  // are passed over many at a time by the vector search instead.
  Probes anchor_;
  // The critical factorisation pattern_ = u v with |u| = split_, and the period to shift
  // by; `periodic_` when u is a suffix of v's prefix of length period_ (then the part
  // already matched is remembered across shifts).
  std::ptrdiff_t split_ = 0;
  std::ptrdiff_t period_ = 1;
  bool periodic_ = false;
};

}  // namespace mirelka::scan
