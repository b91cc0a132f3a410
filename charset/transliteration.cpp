// UTF-8 to code page 437 through utf8proc, with our own few transliterations.
#include "charset/transliteration.hpp"

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "console/cp437.hpp"

namespace mirelka::charset {

namespace {

// Every glyph of the code page lies below U+2600 (the highest is ■, U+25A0).
constexpr char32_t kIndexSize = 0x2600;

// Unicode to code page 437 for the codes a gazetteer line may hold: printable ASCII and
// the upper half. The lower half's other codes are control bytes in a file (CR ends a
// line, 0x1A the data), so their glyphs (☺, ♪, …) are never written.
class Cp437Index {
 public:
  Cp437Index() {
    for (unsigned code = 0x20; code < 0x7F; ++code) table_[code] = static_cast<std::uint8_t>(code);
    for (unsigned code = 0x80; code < 0x100; ++code) {
      table_[console::Cp437Glyph(static_cast<std::uint8_t>(code))] =
          static_cast<std::uint8_t>(code);
    }
  }
  // The code of `ch`, or 0 when the code page lacks it.
  std::uint8_t Find(char32_t ch) const { return ch < kIndexSize ? table_[ch] : 0; }

 private:
  std::array<std::uint8_t, kIndexSize> table_{};
};

// Made at its first use, not at every start of the program: a search text in plain ASCII
// never needs it.
const Cp437Index& Index() {
  static const Cp437Index index;
  return index;
}

// Close letters that decomposition does not give: letters that are not an accented
// base letter in Unicode, and typographic punctuation.
struct Transliteration {
  char32_t from;
  const char* to;  // code page 437 bytes
};
// clang-format off
constexpr Transliteration kTransliterations[] = {
    {U'ø', "\x94"}, {U'Ø', "\x99"},  // the Nordic letter is the same vowel as ö
    {U'œ', "oe"}, {U'Œ', "OE"},
    {U'ẞ', "\xE1"},
    {U'ł', "l"}, {U'Ł', "L"}, {U'đ', "d"}, {U'Đ', "D"}, {U'ð', "d"}, {U'Ð', "D"},
    {U'þ', "th"}, {U'Þ', "Th"}, {U'ı', "i"}, {U'ħ', "h"}, {U'Ħ', "H"},
    {U'ŧ', "t"}, {U'Ŧ', "T"}, {U'ŋ', "n"}, {U'Ŋ', "N"}, {U'ĸ', "k"},
    {U'‘', "'"}, {U'’', "'"}, {U'‚', "'"}, {U'ʼ', "'"}, {U'´', "'"},
    {U'“', "\""}, {U'”', "\""}, {U'„', "\""},
    {U'‐', "-"}, {U'‑', "-"}, {U'‒', "-"}, {U'–', "-"}, {U'—', "-"},
    {U'…', "..."},
};
// clang-format on

const char* FindTransliteration(char32_t ch) {
  for (const auto& t : kTransliterations) {
    if (t.from == ch) return t.to;
  }
  return nullptr;
}

// Appends the code page 437 form of `ch`: itself, its transliteration, or its
// compatibility decomposition less the marks. False (and nothing appended) when the
// code page has none of them.
bool AppendCloseForm(char32_t ch, std::string& out, bool& transliterated) {
  if (const std::uint8_t code = Index().Find(ch)) {
    out.push_back(static_cast<char>(code));
    return true;
  }
  if (const char* to = FindTransliteration(ch)) {
    out += to;
    transliterated = true;
    return true;
  }
  // The longest compatibility decomposition has 18 code points.
  std::array<utf8proc_int32_t, 32> parts;
  int boundclass = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(
      static_cast<utf8proc_int32_t>(ch), parts.data(), parts.size(),
      static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK),
      &boundclass);
  if (n <= 0 || static_cast<std::size_t>(n) > parts.size()) return false;
  const std::size_t mark = out.size();
  for (utf8proc_ssize_t i = 0; i < n; ++i) {
    const std::uint8_t code =
        Index().Find(static_cast<char32_t>(parts[static_cast<std::size_t>(i)]));
    if (code == 0) {
      out.resize(mark);
      return false;
    }
    out.push_back(static_cast<char>(code));
  }
  transliterated = true;
  return true;
}

// White space as a JavaScript regular expression's \s sees it, the definition the
// sample's own converter uses, so that both collapse the same names alike.
bool IsWhiteSpace(char32_t ch) {
  switch (ch) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return ch >= 0x2000 && ch <= 0x200A;
  }
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsPrintableAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// A name that needs no work: printable ASCII, single blanks between words only.
bool IsPlainName(std::string_view bytes) {
  if (bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ') return false;
  char previous = 0;
  for (const char c : bytes) {
    if (c < 0x20 || c > 0x7E || (c == ' ' && previous == ' ')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

bool AppendCp437Form(char32_t ch, std::string& out) {
  bool transliterated = false;
  return AppendCloseForm(ch, out, transliterated);
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // ASCII eight bytes at a time: most of a GeoNames row is.
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    utf8proc_int32_t ch;
    const utf8proc_ssize_t length =
        utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(n - i), &ch);
    if (length <= 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool Cp437Converter::Compose(std::string_view utf8) {
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  const auto length = static_cast<utf8proc_ssize_t>(utf8.size());
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  if (code_points_.size() < utf8.size()) code_points_.resize(utf8.size());
  for (;;) {
    const utf8proc_ssize_t n =
        utf8proc_decompose(p, length, code_points_.data(),
                           static_cast<utf8proc_ssize_t>(code_points_.size()), options);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) > code_points_.size()) {
      code_points_.resize(static_cast<std::size_t>(n));
      continue;
    }
    const utf8proc_ssize_t composed = utf8proc_normalize_utf32(code_points_.data(), n, options);
    if (composed < 0) return false;
    code_points_.resize(static_cast<std::size_t>(composed));
    return true;
  }
}

std::optional<Cp437Text> Cp437Converter::PlaceName(std::string_view utf8) {
  Cp437Text result;
  if (IsPlainName(utf8)) {
    result.bytes.assign(utf8);
    return result;
  }
  if (!Compose(utf8)) return std::nullopt;
  bool blank_pending = false;
  for (const std::int32_t cp : code_points_) {
    const auto ch = static_cast<char32_t>(cp);
    if (IsWhiteSpace(ch)) {
      blank_pending = !result.bytes.empty();
      continue;
    }
    if (blank_pending) result.bytes.push_back(' ');
    blank_pending = false;
    if (!AppendCloseForm(ch, result.bytes, result.transliterated)) return std::nullopt;
  }
  if (result.bytes.empty()) return std::nullopt;
  return result;
}

std::optional<Cp437Text> Cp437Converter::SearchText(std::string_view utf8) {
  Cp437Text result;
  // ASCII is its own composed form, and each of its codes is kept as it is.
  if (IsAscii(utf8)) {
    result.bytes.assign(utf8);
    return result;
  }
  if (!Compose(utf8)) return std::nullopt;
  for (const std::int32_t cp : code_points_) {
    const auto ch = static_cast<char32_t>(cp);
    if (ch < 0x80) {
      result.bytes.push_back(static_cast<char>(ch));
    } else if (!AppendCloseForm(ch, result.bytes, result.transliterated)) {
      result.bytes.push_back('?');
      ++result.unmapped;
    }
  }
  return result;
}

std::optional<Cp437Text> Cp437Converter::FreeText(std::string_view utf8) {
  Cp437Text result;
  if (IsPrintableAscii(utf8)) {
    result.bytes.assign(utf8);
    return result;
  }
  if (!Compose(utf8)) return std::nullopt;
  for (const std::int32_t cp : code_points_) {
    const auto ch = static_cast<char32_t>(cp);
    if (ch == U'\t') {
      result.bytes.push_back(' ');
    } else if (!AppendCloseForm(ch, result.bytes, result.transliterated)) {
      result.bytes.push_back('?');
      ++result.unmapped;
    }
  }
  return result;
}

}  // namespace mirelka::charset
