// The locale's code set, found once, and its tables: for UTF-8, ASCII and Latin-1 made
// here, for any other code set through iconv.
#include "charset/locale_code_set.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/cp437.hpp"

namespace mirelka::charset {

namespace {

// A conversion from one code set to another through iconv, opened once for the many
// single characters of a table.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Conversion() {
    if (Open()) iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // `in` converted, from the initial shift state on; nothing where iconv cannot, or where
  // a byte is invalid or incomplete in the source.
  std::optional<std::string> operator()(std::string_view in) const {
    if (!Open()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 4 + 16, '\0');
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    char* out_ptr = out.data();
    std::size_t out_left = out.size();
    const std::size_t result = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
    const bool whole =
        result != static_cast<std::size_t>(-1) && in_left == 0 &&
        iconv(cd_, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
    if (!whole) return std::nullopt;
    out.resize(out.size() - out_left);
    return out;
  }

 private:
  bool Open() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  iconv_t cd_;
};

void SetGlyph(Glyph& glyph, std::string_view bytes) {
  glyph.length = bytes.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) glyph.bytes[i] = bytes[i];
}

// The code set's name from a locale name: "de_DE.ISO-8859-1@euro" gives "ISO-8859-1".
std::string CodeSetOfLocaleName(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view code_set = locale.substr(dot + 1);
  return std::string(code_set.substr(0, code_set.find('@')));
}

// Code set names are told apart without regard to case, whatever the locale.
std::string AsciiLowerCase(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The code sets converted here without iconv, in the spellings of the C library and of
// iconv (case aside): ASCII, which has no upper half, and Latin-1, whose every byte is the
// character of that number. iconv loads its converters' cache at its first use, which a
// start in these code sets (and in UTF-8) does not need.
enum class OwnCodeSet { kNone, kAscii, kLatin1 };

OwnCodeSet OwnCodeSetNamed(std::string_view name) {
  const std::string lower = AsciiLowerCase(name);
  for (const char* ascii : {"ansi_x3.4-1968", "ascii", "us-ascii"}) {
    if (lower == ascii) return OwnCodeSet::kAscii;
  }
  for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591", "latin1"}) {
    if (lower == latin1) return OwnCodeSet::kLatin1;
  }
  return OwnCodeSet::kNone;
}

// The setting that decides the locale's character type: the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty; nothing where none is (the C locale).
const char* DecidingSetting() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

bool ValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto decoded = console::DecodeUtf8(bytes);
    if (!decoded) return false;
    bytes.remove_prefix(decoded->length);
  }
  return true;
}

}  // namespace

bool NamesUtf8(std::string_view name) {
  const std::string lower = AsciiLowerCase(name);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

LocaleCodeSet LocaleCodeSet::FromEnvironment() {
  const char* const setting = DecidingSetting();
  // Told by the name alone, without loading the locale (its alias list, its character
  // data, and the converters' cache to check its code set against the name): the C locale,
  // which every system has, and a name whose code set part says UTF-8, which is UTF-8
  // whether or not it is installed (the C library refuses an installed locale whose data
  // is of another code set than its name says).
  const std::string_view setting_name = setting != nullptr ? setting : "C";
  if (setting_name == "C" || setting_name == "POSIX") return LocaleCodeSet("ANSI_X3.4-1968");
  if (NamesUtf8(CodeSetOfLocaleName(setting_name))) return LocaleCodeSet("UTF-8");

  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::string name;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* code_set = nl_langinfo(CODESET);
    if (code_set != nullptr) name = code_set;
  } else {
    // The setting that would have won decides.
    name = NamesUtf8(setting_name) ? "UTF-8" : CodeSetOfLocaleName(setting_name);
  }
  // Only the code set is wanted; the rest of the program keeps the C locale.
  std::setlocale(LC_CTYPE, previous.c_str());
  return LocaleCodeSet(name);
}

LocaleCodeSet::LocaleCodeSet(std::string name) : name_(std::move(name)), utf8_(NamesUtf8(name_)) {
  if (utf8_) name_ = "UTF-8";
  // The C locale's code set is ASCII, which says nothing about the bytes from 0x80 up:
  // they are read as Latin-1, the most common 8-bit code set.
  const auto read_bytes = [this](const std::string& from) {
    const Conversion to_utf8("UTF-8", from.c_str());
    bool any = false;
    for (unsigned byte = 0x80; byte < 0x100; ++byte) {
      const char in = static_cast<char>(byte);
      const auto utf8 = to_utf8(std::string_view(&in, 1));
      if (!utf8) continue;
      const auto decoded = console::DecodeUtf8(*utf8);
      // C1 controls are no characters to type.
      if (decoded && decoded->length == utf8->size() && decoded->ch >= 0xA0) {
        high_bytes_[byte - 0x80] = decoded->ch;
        any = true;
      }
    }
    return any;
  };
  const OwnCodeSet own_code_set = OwnCodeSetNamed(name_);
  if (!utf8_) {
    input_name_ = name_;
    const bool read_in_own =
        own_code_set == OwnCodeSet::kLatin1 ||
        (own_code_set == OwnCodeSet::kNone && !name_.empty() && read_bytes(name_));
    if (!read_in_own) input_name_ = "ISO-8859-1";
    input_latin1_ = !read_in_own || own_code_set == OwnCodeSet::kLatin1;
    if (input_latin1_) {
      // The C1 controls (0x80 to 0x9F) are no characters to type.
      for (char32_t byte = 0xA0; byte < 0x100; ++byte) high_bytes_[byte - 0x80] = byte;
    }
  }
  // Opened only where the code set needs it.
  std::optional<Conversion> to_own;
  for (unsigned code = 0; code < 0x100; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    if (utf8_) {
      glyphs_[code].length =
          console::EncodeUtf8(console::Cp437Glyph(byte), glyphs_[code].bytes.data());
      continue;
    }
    std::string glyph;
    console::AppendUtf8(glyph, console::Cp437Glyph(byte));
    const char look_alike = console::AsciiLookAlike(byte);
    SetGlyph(glyphs_[code], std::string_view(&look_alike, 1));
    if (glyph.size() == 1 || name_.empty()) continue;  // ASCII is itself everywhere
    if (own_code_set == OwnCodeSet::kAscii) continue;  // which is all it has
    if (own_code_set == OwnCodeSet::kLatin1) {
      const char32_t ch = console::Cp437Glyph(byte);
      if (ch >= 0xA0 && ch < 0x100) {
        const char own = static_cast<char>(ch);
        SetGlyph(glyphs_[code], std::string_view(&own, 1));
      }
      continue;
    }
    // One byte of the code set's upper part (0xA0 up: 0x80 to 0x9F are C1 controls on
    // an 8-bit terminal) stands in the same single column as the glyph.
    if (!to_own) to_own.emplace(name_.c_str(), "UTF-8");
    const auto own = (*to_own)(glyph);
    if (own && own->size() == 1 && static_cast<std::uint8_t>((*own)[0]) >= 0xA0) {
      SetGlyph(glyphs_[code], *own);
    }
  }
}

std::optional<std::string> LocaleCodeSet::ToUtf8(std::string_view bytes) const {
  if (ValidUtf8(bytes)) return std::string(bytes);
  if (utf8_) return std::nullopt;
  if (input_latin1_) {
    std::string utf8;
    for (const char c : bytes) console::AppendUtf8(utf8, static_cast<unsigned char>(c));
    return utf8;
  }
  return Conversion("UTF-8", input_name_.c_str())(bytes);
}

std::optional<char32_t> LocaleCodeSet::ByteCharacter(std::uint8_t byte) const {
  if (byte < 0x80) return std::nullopt;
  const char32_t ch = high_bytes_[byte - 0x80];
  if (ch == 0) return std::nullopt;
  return ch;
}

}  // namespace mirelka::charset
