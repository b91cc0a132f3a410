// The fast search for candidate places of a folded search text: one algorithm, written
// once, over a thin layer per instruction set (AVX2, SSE2, NEON, and plain 64-bit words).
//
// The idea. A place where the search text may begin is a candidate when the bytes at two
// chosen offsets of the text ("probes", at its rarest bytes) are there too, in either
// letter case. Each probe byte folds from at most two raw bytes (the capital and its small
// letter, or one byte that nothing else folds to), so a place is a candidate when
//
//     (text[place + o1] == a1 || text[place + o1] == b1) &&
//     (text[place + o2] == a2 || text[place + o2] == b2).
//
// That test is the same for every place, so it can be done for W places at once: load W
// bytes from place + o1 and W bytes from place + o2, compare each load with both forms of
// its probe byte, combine the four comparisons, and turn the result into a bit mask with
// one bit (or one byte) per place. The first set bit is the next candidate; a zero mask
// skips W places. On place names the two rarest bytes of a text seldom stand at the right
// distance, so almost all of the file is passed over W places per step, and the exact
// comparison (done by the caller, folded) runs only at the few candidates left.
//
// Reading stays in bounds: a load at place + o covers place + o .. place + o + W - 1, and
// o is at most size - 1, so loads for places below last - W + 1 end below last + size - 1,
// the end of the bytes searched. The last few places are covered by one more load that
// ends exactly there (the places it repeats are masked off), or one by one when fewer than
// W places are left, so no byte after the searched range is ever touched, and a range that
// ends at an unreadable page is safe.
//
// The same layer compares a candidate with the search text W bytes at a time (Run below):
// a text byte matches the search text's folded byte f when it is f or the one other byte
// that folds to f, so two comparisons with the search text's two spelled-out forms tell
// W places at once, and no text byte needs folding.
//
// A search may also stop at a byte that ends the data (Probes::stop): the same step then
// compares the load at place + o1 with that byte too and adds its places to the mask, so
// the stop byte is found in the same pass as the candidates, not in a pass of its own. A
// place is then returned when it is a candidate or when the byte at place + o1 is the stop
// byte; the caller tells which. The bytes before first + o1 and from last + o1 on are not
// covered by that test (at most size - 1 of each), and the caller checks them.
//
// Memory. A file looked at where the page cache holds it is read from main memory, and the
// processor's own prefetcher stops at every 4 KiB page, so each page would begin with a
// wait for memory. One software prefetch per round (64 bytes with AVX2), 2 KiB ahead, keeps the
// next lines on their way across page borders; on bytes already in the cache it costs
// next to nothing. (A prefetch never faults, also past the end of the bytes.)
//
// What each instruction set supplies is only: its width W, the mask of candidates among
// the W places from a given one (Mask), the mask of places among W where the text is
// neither of two given forms (Mismatches), which place a mask's first bit stands for
// (FirstPlace), and a mask without its first places (DropFirst). Everything else is the
// generic loops below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirelka::scan {

// The two probes of a folded search text.
struct Probes {
  std::size_t offset1 = 0;
  std::size_t offset2 = 0;
  std::array<std::uint8_t, 2> forms1{};  // the raw bytes that fold to the byte at offset1
  std::array<std::uint8_t, 2> forms2{};
  std::uint8_t stop = 0;  // for the searches that also stop at it
};

// The first candidate place in [first, last), or nullptr; bytes up to
// last - 1 + max(offset1, offset2) are readable.
using CandidateSearch = const char* (*)(const Probes& probes, const char* first, const char* last);
// The same, but also the first place p in [first, last) where p[offset1] is probes.stop,
// whichever comes first.
using CandidateOrStopSearch = CandidateSearch;

// The first index i in [from, to) where text[i] is neither forms_a[i] nor forms_b[i], or
// `to`; reads nothing outside those indices.
using MatchRun = std::size_t (*)(const char* text, const std::uint8_t* forms_a,
                                 const std::uint8_t* forms_b, std::size_t from, std::size_t to);

enum class InstructionSet { kPortable, kSse2, kAvx2, kNeon };

// Whether this machine runs the variant (checked at run time for AVX2; NEON on AArch64).
bool Supports(InstructionSet set);
// The best variant this machine runs.
InstructionSet BestInstructionSet();
// The candidate search and the comparison of one variant; the variant must be supported.
CandidateSearch CandidateSearchFor(InstructionSet set);
CandidateOrStopSearch CandidateOrStopSearchFor(InstructionSet set);
MatchRun MatchRunFor(InstructionSet set);

namespace candidate {

template <bool kStop = false>
inline bool IsCandidate(const Probes& probes, const char* place) {
  const auto c1 = static_cast<std::uint8_t>(place[probes.offset1]);
  const auto c2 = static_cast<std::uint8_t>(place[probes.offset2]);
  if constexpr (kStop) {
    if (c1 == probes.stop) return true;
  }
  return (c1 == probes.forms1[0] || c1 == probes.forms1[1]) &&
         (c2 == probes.forms2[0] || c2 == probes.forms2[1]);
}

// How far ahead the search asks for the bytes it will look at (see Memory above).
inline constexpr std::uintptr_t kPrefetchDistance = 2048;

// The generic algorithm over a layer `L` with static members kWidth, Mask<kStop>(probes,
// place) (the candidates among the kWidth places from `place`, with kStop also the places
// whose byte at offset1 is the stop byte, as a mask) and FirstPlace(mask)
// (the index of the first candidate in a non-zero mask) and DropFirst(mask, n) (the mask
// without its first n places).
template <class L, bool kStop = false>
inline const char* Search(const Probes& probes, const char* first, const char* last) {
  constexpr std::ptrdiff_t kWidth = L::kWidth;
  const char* place = first;
  if (last - place < kWidth) {
    for (; place < last; ++place) {
      if (IsCandidate<kStop>(probes, place)) return place;
    }
    return nullptr;
  }
  // Two steps per round: one test of both masks for the common case of none.
  while (last - place >= 2 * kWidth) {
    // As an address only: the place 2 KiB ahead may lie outside the bytes.
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(place) + kPrefetchDistance));
    const auto low = L::template Mask<kStop>(probes, place);
    const auto high = L::template Mask<kStop>(probes, place + kWidth);
    if ((low | high) != 0) {
      return low != 0 ? place + L::FirstPlace(low) : place + kWidth + L::FirstPlace(high);
    }
    place += 2 * kWidth;
  }
  if (last - place >= kWidth) {
    const auto mask = L::template Mask<kStop>(probes, place);
    if (mask != 0) return place + L::FirstPlace(mask);
    place += kWidth;
  }
  if (place < last) {
    // One last step that ends at `last`, without the places already passed.
    const char* const from = last - kWidth;
    const auto mask =
        L::DropFirst(L::template Mask<kStop>(probes, from), static_cast<unsigned>(place - from));
    if (mask != 0) return from + L::FirstPlace(mask);
  }
  return nullptr;
}

template <class L>
inline std::size_t Run(const char* text, const std::uint8_t* forms_a, const std::uint8_t* forms_b,
                       std::size_t from, std::size_t to) {
  constexpr auto kWidth = static_cast<std::size_t>(L::kWidth);
  std::size_t i = from;
  for (; to - i >= kWidth; i += kWidth) {
    const auto mismatches = L::Mismatches(text + i, forms_a + i, forms_b + i);
    if (mismatches != 0) return i + L::FirstPlace(mismatches);
  }
  for (; i < to; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte != forms_a[i] && byte != forms_b[i]) return i;
  }
  return to;
}

}  // namespace candidate

}  // namespace mirelka::scan
