// Case folding of code page 437 and the fast matcher.
#include "lookup/scan/matching.hpp"

#include "format/gazetteer_format.hpp"
#include "lookup/scan/line_rules.hpp"

namespace mirelka::scan {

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
  } letters[] = {{'E', 110}, {'N', 70}, {'I', 50},  {'S', 50}, {'R', 50}, {'A', 45},
                 {'T', 40},  {'D', 35}, {'H', 33},  {'U', 30}, {'L', 26}, {'C', 20},
                 {'G', 20},  {'M', 18}, {'O', 18},  {'B', 16}, {'W', 12}, {'F', 12},
                 {'K', 10},  {'Z', 8},  {'P', 6},   {'V', 5},  {'J', 2},  {'Y', 1},
                 {'X', 1},   {'Q', 1},  {' ', 120}, {'.', 40}, {',', 20}, {'-', 10}};
  for (const auto& entry : letters) {
    table[static_cast<std::uint8_t>(entry.byte)] = entry.weight;
  }
  // The line end the converter writes, once a line.
  for (const char byte : format::kLineEnd) table[static_cast<std::uint8_t>(byte)] = 22;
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

constexpr auto kMark = static_cast<std::uint8_t>(lines::kEndOfData);

// The first mark in [from, end) (from <= end), or nullptr.
inline const char* FirstMark(const char* from, const char* end) {
  const std::size_t mark = lines::FindEndOfData(from, 0, static_cast<std::size_t>(end - from));
  return mark == lines::kNone ? nullptr : from + mark;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    folded[i] = static_cast<char>(kFold[static_cast<std::uint8_t>(text[i])]);
  }
  return folded;
}

Matcher::Matcher(std::string_view search_text, InstructionSet set)
    : folded_(FoldCase(search_text)),
      next_candidate_(CandidateSearchFor(set)),
      next_candidate_or_mark_(CandidateOrStopSearchFor(set)),
      run_(MatchRunFor(set)) {
  can_match_file_line_ = lines::CanStandInLine(folded_);
  if (folded_.empty()) return;
  auto weight = [this](std::size_t i) { return kCommonness[Byte(&folded_[i])]; };
  std::size_t probe1 = 0;
  for (std::size_t i = 1; i < folded_.size(); ++i) {
    if (weight(i) < weight(probe1)) probe1 = i;
  }
  std::size_t probe2 = probe1;
  for (std::size_t i = 0; i < folded_.size(); ++i) {
    if (i == probe1) continue;
    if (probe2 == probe1 || weight(i) < weight(probe2)) probe2 = i;
  }
  const std::uint8_t b1 = Byte(&folded_[probe1]);
  const std::uint8_t b2 = Byte(&folded_[probe2]);
  probes_ = Probes{probe1, probe2, {b1, kOtherForm[b1]}, {b2, kOtherForm[b2]}, kMark};
  candidates_are_matches_ = folded_.size() <= 2;
  other_forms_ = folded_;
  for (char& c : other_forms_) c = static_cast<char>(kOtherForm[Byte(&c)]);
  if (!candidates_are_matches_) two_way_.emplace(folded_, other_forms_, set);
}

bool Matcher::Matches(std::string_view line) const {
  // An empty search text is found in every line but the empty one.
  if (folded_.empty()) return !line.empty();
  return Find(line.data(), line.data() + line.size()) != nullptr;
}

namespace {

// Failed comparisons may cost this many bytes compared per byte passed over (plus the
// slack) before the search changes to the linear one: on real texts a failed candidate
// costs a byte or two and candidates stand far apart, so only texts built to defeat the
// probes reach it (a run of a's searched for a longer run of a's compares the whole text at
// every place).
constexpr std::size_t kComparedPerByte = 2;
constexpr std::size_t kComparedSlack = 512;

}  // namespace

const char* Matcher::Find(const char* first, const char* end) const {
  const std::size_t size = folded_.size();
  if (static_cast<std::size_t>(end - first) < size) return nullptr;
  const char* const last = end - size + 1;  // the places where the whole text fits
  if (candidates_are_matches_) return next_candidate_(probes_, first, last);
  std::size_t compared = 0;  // bytes compared at candidates that failed
  for (const char* place = first; place < last; ++place) {
    place = next_candidate_(probes_, place, last);
    if (place == nullptr) return nullptr;
    const std::size_t i = run_(place, reinterpret_cast<const std::uint8_t*>(folded_.data()),
                               reinterpret_cast<const std::uint8_t*>(other_forms_.data()), 0, size);
    if (i == size) return place;
    compared += i + 1;
    if (compared > kComparedPerByte * static_cast<std::size_t>(place - first) + kComparedSlack) {
      return two_way_->Find(place + 1, end);
    }
  }
  return nullptr;
}

}  // namespace mirelka::scan

namespace mirelka::scan {

const char* Matcher::FindBeforeMark(const char* first, const char*& end) const {
  // Moves `end` back to the first mark in [from, end), if any.
  auto cut_at_mark = [&end](const char* from) {
    if (from >= end) return;  // also an empty range without a buffer (nullptr)
    if (const char* mark = FirstMark(from, end)) end = mark;
  };
  const std::size_t size = folded_.size();
  if (static_cast<std::size_t>(end - first) < size) {
    cut_at_mark(first);
    return nullptr;
  }
  // The candidate search tests the byte at place + lead of each place for the mark: the
  // first `lead` bytes are tested here, the last ones after the search. A mark among the
  // first ones lies inside every place's text, so nothing can match before it.
  const std::size_t lead = probes_.offset1;
  if (const char* mark = FirstMark(first, first + lead)) {
    end = mark;
    return nullptr;
  }
  const char* const last = end - size + 1;
  std::size_t compared = 0;  // bytes compared at candidates that failed
  for (const char* place = first; place < last; ++place) {
    place = next_candidate_or_mark_(probes_, place, last);
    if (place == nullptr) {
      cut_at_mark(last + lead);
      return nullptr;
    }
    // A mark at place + lead: a match before it would start before `place` (the text
    // holds no mark) and has been found already.
    if (Byte(place + lead) == kMark) {
      end = place + lead;
      return nullptr;
    }
    if (candidates_are_matches_) return place;
    const std::size_t i = run_(place, reinterpret_cast<const std::uint8_t*>(folded_.data()),
                               reinterpret_cast<const std::uint8_t*>(other_forms_.data()), 0, size);
    if (i == size) return place;
    compared += i + 1;
    if (compared > kComparedPerByte * static_cast<std::size_t>(place - first) + kComparedSlack) {
      // The linear search first, then the bytes it went over (in the processor's cache now)
      // for the mark: a first match after a mark is none, and no match lies before it.
      const char* const hit = two_way_->Find(place + 1, end);
      const char* const seen = hit != nullptr ? hit : end;
      if (const char* mark = FirstMark(place + 1, seen)) {
        end = mark;
        return nullptr;
      }
      return hit;
    }
  }
  cut_at_mark(last + lead);
  return nullptr;
}

}  // namespace mirelka::scan
