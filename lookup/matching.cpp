// Case folding of code page 437, the substring search and the fast matcher.
#include "lookup/matching.hpp"

#include <cstring>

#include "console/program_exit.hpp"
#include "lookup/failure_sites.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirelka::lookup {

namespace {

constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'a'; c <= 'z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  // The seven accented small letters of code page 437 that have a capital there; æ, ß
  // and the other accented letters are left as they are.
  table[0x84] = 0x8E;  // ä Ä
  table[0x94] = 0x99;  // ö Ö
  table[0x81] = 0x9A;  // ü Ü
  table[0x82] = 0x90;  // é É
  table[0xA4] = 0xA5;  // ñ Ñ
  table[0x86] = 0x8F;  // å Å
  table[0x87] = 0x80;  // ç Ç
  return table;
}

constexpr std::array<std::uint8_t, 256> kFold = MakeFoldTable();

// The raw byte other than `folded` itself that folds to it; `folded` when there is none.
constexpr std::array<std::uint8_t, 256> MakeOtherFormTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (kFold[i] != i) table[kFold[i]] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kOtherForm = MakeOtherFormTable();

// How common each folded byte is in a gazetteer (place names in German with their
// coordinates), roughly per mille, both letter cases together. It only picks the bytes
// to probe for; a poor guess costs speed, never correctness. Bytes not named are rare.
constexpr std::array<std::uint16_t, 256> MakeCommonness() {
  std::array<std::uint16_t, 256> table{};
  const struct {
    char byte;
    std::uint16_t weight;
  } letters[] = {{'E', 110}, {'N', 70}, {'I', 50},  {'S', 50}, {'R', 50}, {'A', 45},  {'T', 40},
                 {'D', 35},  {'H', 33}, {'U', 30},  {'L', 26}, {'C', 20}, {'G', 20},  {'M', 18},
                 {'O', 18},  {'B', 16}, {'W', 12},  {'F', 12}, {'K', 10}, {'Z', 8},   {'P', 6},
                 {'V', 5},   {'J', 2},  {'Y', 1},   {'X', 1},  {'Q', 1},  {' ', 120}, {'.', 40},
                 {',', 20},  {'-', 10}, {'\r', 22}, {'\n', 22}};
  for (const auto& entry : letters) {
    table[static_cast<std::uint8_t>(entry.byte)] = entry.weight;
  }
  for (std::size_t d = '0'; d <= '9'; ++d) table[d] = 45;  // coordinates
  table[0x8E] = 4;                                         // Ä
  table[0x99] = 3;                                         // Ö
  table[0x9A] = 5;                                         // Ü
  table[0xE1] = 3;                                         // ß
  table[0xF8] = 20;                                        // °
  return table;
}

constexpr std::array<std::uint16_t, 256> kCommonness = MakeCommonness();

inline std::uint8_t Byte(const char* p) { return static_cast<std::uint8_t>(*p); }

}  // namespace

std::uint8_t FoldByte(std::uint8_t byte) { return kFold[byte]; }

std::string FoldCase(std::string_view text) {
  std::string folded(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    folded[i] = static_cast<char>(kFold[static_cast<std::uint8_t>(text[i])]);
  }
  return folded;
}

int FindText(std::string_view text, std::string_view pattern, int start) {
  if (start < 1) RaiseFailure(kFailureArgument, site::kFindTextStart);
  if (text.empty()) return 0;
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return 0;
  if (pattern.empty()) return start;
  // Look for the pattern's first byte, then compare the rest at that place; stop once
  // fewer bytes remain than the pattern has.
  for (std::size_t place = from; place < text.size(); ++place) {
    const void* hit = std::memchr(text.data() + place, pattern[0], text.size() - place);
    if (hit == nullptr) return 0;
    place = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (text.size() - place < pattern.size()) return 0;
    if (text.compare(place, pattern.size(), pattern) == 0) return static_cast<int>(place + 1);
  }
  return 0;
}

bool LineMatches(std::string_view line, std::string_view search_text) {
  return FindText(FoldCase(line), FoldCase(search_text), 1) != 0;
}

Matcher::Matcher(std::string_view search_text) : folded_(FoldCase(search_text)) {
  can_match_file_line_ = folded_.find_first_of("\r\x1a") == std::string::npos;
  if (folded_.empty()) return;
  auto weight = [this](std::size_t i) { return kCommonness[Byte(&folded_[i])]; };
  probe1_ = 0;
  for (std::size_t i = 1; i < folded_.size(); ++i) {
    if (weight(i) < weight(probe1_)) probe1_ = i;
  }
  probe2_ = probe1_;
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    if (i == probe1_) continue;
    if (probe2_ == probe1_ || weight(i) < weight(probe2_)) probe2_ = i;
  }
  const std::uint8_t b1 = Byte(&folded_[probe1_]);
  const std::uint8_t b2 = Byte(&folded_[probe2_]);
  forms1_ = {b1, kOtherForm[b1]};
  forms2_ = {b2, kOtherForm[b2]};
}

bool Matcher::Matches(std::string_view line) const {
  // An empty search text is found at position 1 of every line but the empty one.
  if (folded_.empty()) return !line.empty();
  return Find(line.data(), line.data() + line.size()) != nullptr;
}

const char* Matcher::NextCandidate(const char* first, const char* last) const {
  const char* place = first;
#if defined(__SSE2__)
  const __m128i a1 = _mm_set1_epi8(static_cast<char>(forms1_[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(forms1_[1]));
  const __m128i a2 = _mm_set1_epi8(static_cast<char>(forms2_[0]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(forms2_[1]));
  auto mask_at = [&](const char* p) {
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + probe1_));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + probe2_));
    const __m128i hit1 = _mm_or_si128(_mm_cmpeq_epi8(v1, a1), _mm_cmpeq_epi8(v1, b1));
    const __m128i hit2 = _mm_or_si128(_mm_cmpeq_epi8(v2, a2), _mm_cmpeq_epi8(v2, b2));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hit1, hit2)));
  };
  // 16 places at a time; every load stays below last + size() - 1.
  while (last - place >= 32) {
    const unsigned low = mask_at(place);
    const unsigned high = mask_at(place + 16);
    const unsigned mask = low | (high << 16);
    if (mask != 0) return place + __builtin_ctz(mask);
    place += 32;
  }
  while (last - place >= 16) {
    const unsigned mask = mask_at(place);
    if (mask != 0) return place + __builtin_ctz(mask);
    place += 16;
  }
#endif
  for (; place < last; ++place) {
    const std::uint8_t c1 = Byte(place + probe1_);
    const std::uint8_t c2 = Byte(place + probe2_);
    if ((c1 == forms1_[0] || c1 == forms1_[1]) && (c2 == forms2_[0] || c2 == forms2_[1])) {
      return place;
    }
  }
  return nullptr;
}

const char* Matcher::Find(const char* first, const char* end) const {
  const std::size_t size = folded_.size();
  if (static_cast<std::size_t>(end - first) < size) return nullptr;
  const char* const last = end - size + 1;  // the places where the whole text fits
  for (const char* place = first; place < last; ++place) {
    place = NextCandidate(place, last);
    if (place == nullptr) return nullptr;
    std::size_t i = 0;
    while (i < size && kFold[Byte(place + i)] == Byte(&folded_[i])) ++i;
    if (i == size) return place;
  }
  return nullptr;
}

}  // namespace mirelka::lookup
