// The per-instruction-set layers of the candidate search, the searches compiled over each
// (the candidate search, the comparison and the two-way search), and the choice among them.
#include "lookup/scan/candidate_search.hpp"

#include <bit>
#include <cstring>

#include "lookup/scan/two_way_search.hpp"
#include "platform_features.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MIRELKA_X86 1
#if MIRELKA_HAVE_CPU_FEATURE_ACTIVE
// glibc's header is C, whose _Bool is C++'s bool: GCC takes it as it is, clang does not.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#endif
#endif
// NEON is part of every AArch64 processor. The layer reads its masks in little-endian
// lane order.
#if defined(__aarch64__) && defined(__ARM_NEON) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <arm_neon.h>
#define MIRELKA_NEON 1
#endif

namespace mirelka::scan {

namespace {

// Plain 64-bit words: eight places per step, one flag bit (the top bit of each byte) per
// place. The byte test is exact: no carry crosses from one byte into the next.
struct PortableLayer {
  static constexpr std::ptrdiff_t kWidth = 8;
  static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  static constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

  static std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // The first place always in the lowest byte.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  // 0x80 in every byte of `word` that equals `byte`, 0 elsewhere.
  static std::uint64_t Equal(std::uint64_t word, std::uint8_t byte) {
    return Zero(word ^ (kOnes * byte));
  }
  template <bool kStop>
  static std::uint64_t Mask(const Probes& probes, const char* place) {
    const std::uint64_t w1 = Load(place + probes.offset1);
    const std::uint64_t w2 = Load(place + probes.offset2);
    const std::uint64_t hits = (Equal(w1, probes.forms1[0]) | Equal(w1, probes.forms1[1])) &
                               (Equal(w2, probes.forms2[0]) | Equal(w2, probes.forms2[1]));
    if constexpr (kStop) return hits | Equal(w1, probes.stop);
    return hits;
  }
  static std::uint64_t Mismatches(const char* text, const std::uint8_t* a, const std::uint8_t* b) {
    const std::uint64_t t = Load(text);
    const std::uint64_t same = Zero(t ^ Load(reinterpret_cast<const char*>(a))) |
                               Zero(t ^ Load(reinterpret_cast<const char*>(b)));
    return ~same & ~kLow7;
  }
  // 0x80 in every zero byte of `word`.
  static std::uint64_t Zero(std::uint64_t word) {
    return ~(((word & kLow7) + kLow7) | word | kLow7);
  }
  static unsigned FirstPlace(std::uint64_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask)) / 8;
  }
  static std::uint64_t DropFirst(std::uint64_t mask, unsigned places) {
    return mask & (~std::uint64_t{0} << (8 * places));
  }
};

const char* SearchPortable(const Probes& probes, const char* first, const char* last) {
  return candidate::Search<PortableLayer>(probes, first, last);
}

const char* SearchOrStopPortable(const Probes& probes, const char* first, const char* last) {
  return candidate::Search<PortableLayer, true>(probes, first, last);
}

std::size_t RunPortable(const char* text, const std::uint8_t* a, const std::uint8_t* b,
                        std::size_t from, std::size_t to) {
  return candidate::Run<PortableLayer>(text, a, b, from, to);
}

const char* TwoWayPortable(const TwoWayPlan& plan, const char* first, const char* end) {
  return two_way::Find<PortableLayer>(plan, first, end);
}

#if defined(MIRELKA_NEON)

// NEON (AArch64): sixteen places per step. NEON has no instruction that gathers one bit
// per byte lane; narrowing each 16-bit pair of comparison bytes by a shift of 4 keeps the
// high half of the first byte and the low half of the second, so a 64-bit mask with four
// bits (all set or all clear) per place takes one instruction, and a place's index is
// its first bit's index / 4.
struct NeonLayer {
  static constexpr std::ptrdiff_t kWidth = 16;

  static std::uint64_t ToMask(uint8x16_t lanes) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
  }
  static uint8x16_t Load(const void* p) { return vld1q_u8(static_cast<const std::uint8_t*>(p)); }
  template <bool kStop>
  static std::uint64_t Mask(const Probes& probes, const char* place) {
    const uint8x16_t v1 = Load(place + probes.offset1);
    const uint8x16_t v2 = Load(place + probes.offset2);
    const uint8x16_t hit1 = vorrq_u8(vceqq_u8(v1, vdupq_n_u8(probes.forms1[0])),
                                     vceqq_u8(v1, vdupq_n_u8(probes.forms1[1])));
    const uint8x16_t hit2 = vorrq_u8(vceqq_u8(v2, vdupq_n_u8(probes.forms2[0])),
                                     vceqq_u8(v2, vdupq_n_u8(probes.forms2[1])));
    uint8x16_t hits = vandq_u8(hit1, hit2);
    if constexpr (kStop) hits = vorrq_u8(hits, vceqq_u8(v1, vdupq_n_u8(probes.stop)));
    return ToMask(hits);
  }
  static std::uint64_t Mismatches(const char* text, const std::uint8_t* a, const std::uint8_t* b) {
    const uint8x16_t t = Load(text);
    return ~ToMask(vorrq_u8(vceqq_u8(t, Load(a)), vceqq_u8(t, Load(b))));
  }
  static unsigned FirstPlace(std::uint64_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask)) / 4;
  }
  static std::uint64_t DropFirst(std::uint64_t mask, unsigned places) {
    return mask & (~std::uint64_t{0} << (4 * places));
  }
};

// Flattened like the x86 layers below, so the probe vectors stay in registers.
[[gnu::flatten]] const char* SearchNeon(const Probes& probes, const char* first, const char* last) {
  return candidate::Search<NeonLayer>(probes, first, last);
}

[[gnu::flatten]] const char* SearchOrStopNeon(const Probes& probes, const char* first,
                                              const char* last) {
  return candidate::Search<NeonLayer, true>(probes, first, last);
}

[[gnu::flatten]] std::size_t RunNeon(const char* text, const std::uint8_t* a, const std::uint8_t* b,
                                     std::size_t from, std::size_t to) {
  return candidate::Run<NeonLayer>(text, a, b, from, to);
}

[[gnu::flatten]] const char* TwoWayNeon(const TwoWayPlan& plan, const char* first,
                                        const char* end) {
  return two_way::Find<NeonLayer>(plan, first, end);
}

#endif

#if defined(MIRELKA_X86)

// SSE2 (every x86-64 has it): sixteen places per step, one bit per place.
struct Sse2Layer {
  static constexpr std::ptrdiff_t kWidth = 16;

  template <bool kStop>
  [[gnu::target("sse2")]] static std::uint32_t Mask(const Probes& probes, const char* place) {
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + probes.offset1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + probes.offset2));
    const __m128i hit1 =
        _mm_or_si128(_mm_cmpeq_epi8(v1, _mm_set1_epi8(static_cast<char>(probes.forms1[0]))),
                     _mm_cmpeq_epi8(v1, _mm_set1_epi8(static_cast<char>(probes.forms1[1]))));
    const __m128i hit2 =
        _mm_or_si128(_mm_cmpeq_epi8(v2, _mm_set1_epi8(static_cast<char>(probes.forms2[0]))),
                     _mm_cmpeq_epi8(v2, _mm_set1_epi8(static_cast<char>(probes.forms2[1]))));
    __m128i hits = _mm_and_si128(hit1, hit2);
    if constexpr (kStop) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v1, _mm_set1_epi8(static_cast<char>(probes.stop))));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
  }
  [[gnu::target("sse2")]] static std::uint32_t Mismatches(const char* text, const std::uint8_t* a,
                                                          const std::uint8_t* b) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i same =
        _mm_or_si128(_mm_cmpeq_epi8(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                     _mm_cmpeq_epi8(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu;
  }
  static unsigned FirstPlace(std::uint32_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask));
  }
  static std::uint32_t DropFirst(std::uint32_t mask, unsigned places) {
    return mask & (~std::uint32_t{0} << places);
  }
};

// AVX2: thirty-two places per step.
struct Avx2Layer {
  static constexpr std::ptrdiff_t kWidth = 32;

  template <bool kStop>
  [[gnu::target("avx2")]] static std::uint32_t Mask(const Probes& probes, const char* place) {
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(place + probes.offset1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(place + probes.offset2));
    const __m256i hit1 = _mm256_or_si256(
        _mm256_cmpeq_epi8(v1, _mm256_set1_epi8(static_cast<char>(probes.forms1[0]))),
        _mm256_cmpeq_epi8(v1, _mm256_set1_epi8(static_cast<char>(probes.forms1[1]))));
    const __m256i hit2 = _mm256_or_si256(
        _mm256_cmpeq_epi8(v2, _mm256_set1_epi8(static_cast<char>(probes.forms2[0]))),
        _mm256_cmpeq_epi8(v2, _mm256_set1_epi8(static_cast<char>(probes.forms2[1]))));
    __m256i hits = _mm256_and_si256(hit1, hit2);
    if constexpr (kStop) {
      hits = _mm256_or_si256(
          hits, _mm256_cmpeq_epi8(v1, _mm256_set1_epi8(static_cast<char>(probes.stop))));
    }
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
  }
  [[gnu::target("avx2")]] static std::uint32_t Mismatches(const char* text, const std::uint8_t* a,
                                                          const std::uint8_t* b) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text));
    const __m256i same = _mm256_or_si256(
        _mm256_cmpeq_epi8(t, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a))),
        _mm256_cmpeq_epi8(t, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b))));
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(same));
  }
  static unsigned FirstPlace(std::uint32_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask));
  }
  static std::uint32_t DropFirst(std::uint32_t mask, unsigned places) {
    return mask & (~std::uint32_t{0} << places);
  }
};

// Flattened so that the layer's steps (and the probe bytes spread into vectors, which do
// not change in the loop) are compiled into one loop with the instruction set enabled.
[[gnu::target("sse2"), gnu::flatten]] const char* SearchSse2(const Probes& probes,
                                                             const char* first, const char* last) {
  return candidate::Search<Sse2Layer>(probes, first, last);
}

[[gnu::target("sse2"), gnu::flatten]] const char* SearchOrStopSse2(const Probes& probes,
                                                                   const char* first,
                                                                   const char* last) {
  return candidate::Search<Sse2Layer, true>(probes, first, last);
}

[[gnu::target("avx2"), gnu::flatten]] const char* SearchAvx2(const Probes& probes,
                                                             const char* first, const char* last) {
  return candidate::Search<Avx2Layer>(probes, first, last);
}

[[gnu::target("avx2"), gnu::flatten]] const char* SearchOrStopAvx2(const Probes& probes,
                                                                   const char* first,
                                                                   const char* last) {
  return candidate::Search<Avx2Layer, true>(probes, first, last);
}

[[gnu::target("sse2"), gnu::flatten]] std::size_t RunSse2(const char* text, const std::uint8_t* a,
                                                          const std::uint8_t* b, std::size_t from,
                                                          std::size_t to) {
  return candidate::Run<Sse2Layer>(text, a, b, from, to);
}

[[gnu::target("avx2"), gnu::flatten]] std::size_t RunAvx2(const char* text, const std::uint8_t* a,
                                                          const std::uint8_t* b, std::size_t from,
                                                          std::size_t to) {
  return candidate::Run<Avx2Layer>(text, a, b, from, to);
}

[[gnu::target("sse2"), gnu::flatten]] const char* TwoWaySse2(const TwoWayPlan& plan,
                                                             const char* first, const char* end) {
  return two_way::Find<Sse2Layer>(plan, first, end);
}

[[gnu::target("avx2"), gnu::flatten]] const char* TwoWayAvx2(const TwoWayPlan& plan,
                                                             const char* first, const char* end) {
  return two_way::Find<Avx2Layer>(plan, first, end);
}

#endif

}  // namespace

#if defined(MIRELKA_X86)
namespace {

// What the processor runs (and the system has enabled: AVX2's registers are saved on a
// switch). Where the C library tells the features it found at its own start, they are
// taken from it: __builtin_cpu_supports asks the processor again with cpuid, in a
// constructor run at every start, and on a virtual machine each cpuid traps to the
// hypervisor (a tenth of a short lookup's time).
#if MIRELKA_HAVE_CPU_FEATURE_ACTIVE
bool RunsSse2() { return CPU_FEATURE_ACTIVE(SSE2); }
bool RunsAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
#else
bool RunsSse2() { return __builtin_cpu_supports("sse2") != 0; }
bool RunsAvx2() { return __builtin_cpu_supports("avx2") != 0; }
#endif

}  // namespace
#endif

bool Supports(InstructionSet set) {
  switch (set) {
    case InstructionSet::kPortable:
      return true;
#if defined(MIRELKA_X86)
    case InstructionSet::kSse2:
      return RunsSse2();
    case InstructionSet::kAvx2:
      return RunsAvx2();
#else
    case InstructionSet::kSse2:
    case InstructionSet::kAvx2:
      return false;
#endif
    case InstructionSet::kNeon:
#if defined(MIRELKA_NEON)
      return true;
#else
      return false;
#endif
  }
  return false;
}

InstructionSet BestInstructionSet() {
  static const InstructionSet best = [] {
    if (Supports(InstructionSet::kAvx2)) return InstructionSet::kAvx2;
    if (Supports(InstructionSet::kSse2)) return InstructionSet::kSse2;
    if (Supports(InstructionSet::kNeon)) return InstructionSet::kNeon;
    return InstructionSet::kPortable;
  }();
  return best;
}

CandidateSearch CandidateSearchFor(InstructionSet set) {
  switch (set) {
#if defined(MIRELKA_X86)
    case InstructionSet::kAvx2:
      return SearchAvx2;
    case InstructionSet::kSse2:
      return SearchSse2;
#endif
#if defined(MIRELKA_NEON)
    case InstructionSet::kNeon:
      return SearchNeon;
#endif
    default:
      return SearchPortable;
  }
}

}  // namespace mirelka::scan

namespace mirelka::scan {

CandidateOrStopSearch CandidateOrStopSearchFor(InstructionSet set) {
  switch (set) {
#if defined(MIRELKA_X86)
    case InstructionSet::kAvx2:
      return SearchOrStopAvx2;
    case InstructionSet::kSse2:
      return SearchOrStopSse2;
#endif
#if defined(MIRELKA_NEON)
    case InstructionSet::kNeon:
      return SearchOrStopNeon;
#endif
    default:
      return SearchOrStopPortable;
  }
}

MatchRun MatchRunFor(InstructionSet set) {
  switch (set) {
#if defined(MIRELKA_X86)
    case InstructionSet::kAvx2:
      return RunAvx2;
    case InstructionSet::kSse2:
      return RunSse2;
#endif
#if defined(MIRELKA_NEON)
    case InstructionSet::kNeon:
      return RunNeon;
#endif
    default:
      return RunPortable;
  }
}

TwoWayFind TwoWayFindFor(InstructionSet set) {
  switch (set) {
#if defined(MIRELKA_X86)
    case InstructionSet::kAvx2:
      return TwoWayAvx2;
    case InstructionSet::kSse2:
      return TwoWaySse2;
#endif
#if defined(MIRELKA_NEON)
    case InstructionSet::kNeon:
      return TwoWayNeon;
#endif
    default:
      return TwoWayPortable;
  }
}

}  // namespace mirelka::scan
