// Phone-book order over code page 437, from each code's Unicode glyph.
#include "tools/gazetteer/phone_book_order.hpp"

#include <utf8proc.h>

#include <array>
#include <cstdint>

#include "console/cp437.hpp"

namespace mirelka::gazetteer {

namespace {

constexpr std::uint8_t kCapitalSigma = 0xE4;
constexpr std::uint16_t kSmallSigma = 0x03C3;
constexpr std::uint16_t kFinalSigma = 0x03C2;

// Per code of the code page: its Unicode glyph, its small letter, and the one or two
// letters it counts as when case and accents are ignored (ß counts as s s). Lines hold
// only printable codes, so every value is a single UTF-16 unit, as in the sample's
// converter, whose order this reproduces.
struct Weights {
  std::array<std::uint16_t, 256> glyph{};
  std::array<std::uint16_t, 256> small{};
  std::array<std::array<std::uint16_t, 2>, 256> base{};
  std::array<bool, 256> cased{};
  std::array<bool, 256> case_ignorable{};

  Weights() {
    for (unsigned code = 0; code < 256; ++code) {
      const char32_t g = code >= 0x20 && code < 0x7F
                             ? static_cast<char32_t>(code)
                             : console::Cp437Glyph(static_cast<std::uint8_t>(code));
      const auto cp = static_cast<utf8proc_int32_t>(g);
      const utf8proc_int32_t lower = utf8proc_tolower(cp);
      glyph[code] = static_cast<std::uint16_t>(g);
      small[code] = static_cast<std::uint16_t>(lower);
      if (lower == 0xDF) {
        base[code] = {'s', 's'};
      } else {
        std::array<utf8proc_int32_t, 8> parts;
        int boundclass = 0;
        const utf8proc_ssize_t n = utf8proc_decompose_char(
            lower, parts.data(), parts.size(),
            static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK), &boundclass);
        // No code of the page decomposes to more than one letter; take the first.
        base[code] = {static_cast<std::uint16_t>(n >= 1 ? parts[0] : lower), 0};
      }
      const utf8proc_category_t category = utf8proc_category(cp);
      // Cased: letters with case, and the few that are small letters by property.
      cased[code] = category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL ||
                    category == UTF8PROC_CATEGORY_LT || g == 0xAA || g == 0xBA || g == 0x207F;
      // Case-ignorable: marks, modifiers, and the apostrophe, full stop, colon and
      // middle dot that may stand inside a word.
      case_ignorable[code] = category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME ||
                             category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_LM ||
                             category == UTF8PROC_CATEGORY_SK || g == '\'' || g == '.' ||
                             g == ':' || g == 0xB7;
    }
  }
};

const Weights kWeights;

std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Σ is small σ except at the end of a word (a cased letter before it, none after it,
// looking past case-ignorable codes), where it is ς.
bool IsFinalSigma(std::string_view name, std::size_t i) {
  std::size_t before = i;
  while (before > 0 && kWeights.case_ignorable[At(name, before - 1)]) --before;
  if (before == 0 || !kWeights.cased[At(name, before - 1)]) return false;
  std::size_t after = i + 1;
  while (after < name.size() && kWeights.case_ignorable[At(name, after)]) ++after;
  return after == name.size() || !kWeights.cased[At(name, after)];
}

std::uint16_t SmallAt(std::string_view name, std::size_t i) {
  const std::uint8_t code = At(name, i);
  if (code == kCapitalSigma) return IsFinalSigma(name, i) ? kFinalSigma : kSmallSigma;
  return kWeights.small[code];
}

// Walks the letters of a name as its first key sees them; 0 after the last.
class BaseKey {
 public:
  explicit BaseKey(std::string_view name) : name_(name) {}
  std::uint16_t Next() {
    if (pending_ != 0) {
      const std::uint16_t unit = pending_;
      pending_ = 0;
      return unit;
    }
    if (i_ == name_.size()) return 0;
    const std::uint8_t code = At(name_, i_);
    if (code == kCapitalSigma) return SmallAt(name_, i_++);
    ++i_;
    pending_ = kWeights.base[code][1];
    return kWeights.base[code][0];
  }

 private:
  std::string_view name_;
  std::size_t i_ = 0;
  std::uint16_t pending_ = 0;
};

int CompareUnits(std::uint16_t a, std::uint16_t b) { return a < b ? -1 : a > b ? 1 : 0; }

template <typename UnitAt>
int CompareBy(std::string_view a, std::string_view b, UnitAt unit_at) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (const int c = CompareUnits(unit_at(a, i), unit_at(b, i))) return c;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::uint16_t GlyphAt(std::string_view s, std::size_t i) { return kWeights.glyph[At(s, i)]; }

// Each unit a first key can hold, numbered 1, 2, … in the units' order (0 is the end),
// so that eight of them fit one 64-bit number. Unused (every prefix 0) if ever more than
// 255 units were possible.
struct Ranks {
  std::array<std::uint8_t, 0x10000> rank{};
  bool usable = true;

  Ranks() {
    std::array<bool, 0x10000> used{};
    for (const auto& units : kWeights.base) {
      used[units[0]] = true;
      used[units[1]] = true;
    }
    used[kSmallSigma] = used[kFinalSigma] = true;
    used[0] = false;
    unsigned next = 1;
    for (std::size_t unit = 1; unit < used.size(); ++unit) {
      if (!used[unit]) continue;
      if (next > 255) {
        usable = false;
        return;
      }
      rank[unit] = static_cast<std::uint8_t>(next++);
    }
  }
};

const Ranks kRanks;

}  // namespace

int ComparePhoneBook(std::string_view a_name, std::string_view a_rest, std::string_view b_name,
                     std::string_view b_rest) {
  BaseKey a(a_name);
  BaseKey b(b_name);
  for (;;) {
    const std::uint16_t ua = a.Next();
    const std::uint16_t ub = b.Next();
    if (ua != ub) return CompareUnits(ua, ub);
    if (ua == 0) break;
  }
  if (const int c = CompareBy(a_name, b_name, SmallAt)) return c;
  if (const int c = CompareBy(a_name, b_name, GlyphAt)) return c;
  return CompareBy(a_rest, b_rest, GlyphAt);
}

std::uint64_t PhoneBookPrefix(std::string_view name) {
  if (!kRanks.usable) return 0;
  BaseKey key(name);
  std::uint64_t prefix = 0;
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t unit = key.Next();
    prefix = (prefix << 8) | kRanks.rank[unit];
    if (unit == 0) return prefix << (8 * (7 - i));
  }
  return prefix;
}

}  // namespace mirelka::gazetteer
