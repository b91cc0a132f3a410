#include "console/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/cp437.hpp"

namespace mirelka::console {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBreakByte = 0x1C;  // Ctrl+\: the break key of this console
constexpr std::uint8_t kDel = 0x7F;        // what most terminals send for Backspace
constexpr std::uint8_t kBackspace = 8;

// Longest escape sequence kept whole. Anything longer is no key: it is skipped to its
// final byte and dropped, so a runaway sequence cannot grow the buffer.
constexpr std::size_t kMaxSequence = 32;
// Marks a held CSI that ran over kMaxSequence (never a byte inside a real sequence).
constexpr char kOverlongMark = '\x7F';

// PC scan codes of the US layout for the ASCII codes, 0 where the key has none.
constexpr std::array<std::uint8_t, 128> MakeScanTable() {
  std::array<std::uint8_t, 128> table{};
  constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    table[static_cast<std::size_t>('a' + i)] = kLetters[i];
    table[static_cast<std::size_t>('A' + i)] = kLetters[i];
    table[static_cast<std::size_t>(1 + i)] = kLetters[i];  // Ctrl+letter
  }
  for (int i = 1; i <= 9; ++i)
    table[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(1 + i);
  table['0'] = 0x0B;
  // Keys with two characters, unshifted and shifted.
  constexpr const char* kPairs[] = {"!1", "@2",  "#3", "$4",  "%5", "^6", "&7",
                                    "*8", "(9",  ")0", "-_",  "=+", "[{", "]}",
                                    ";:", "'\"", "`~", "\\|", ",<", ".>", "/?"};
  constexpr std::uint8_t kPairScans[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                         0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1A, 0x1B,
                                         0x27, 0x28, 0x29, 0x2B, 0x33, 0x34, 0x35};
  for (std::size_t i = 0; i < std::size(kPairs); ++i) {
    const char* pair = kPairs[i];
    table[static_cast<std::size_t>(pair[0])] = kPairScans[i];
    table[static_cast<std::size_t>(pair[1])] = kPairScans[i];
  }
  table[' '] = 0x39;
  table[0] = 0x03;     // Ctrl+2 (Ctrl+Space on most terminals)
  table[8] = 0x0E;     // Backspace
  table[9] = 0x0F;     // Tab
  table[13] = 0x1C;    // Enter
  table[27] = 0x01;    // Esc
  table[0x1D] = 0x1B;  // Ctrl+]
  table[0x1E] = 0x07;  // Ctrl+^
  table[0x1F] = 0x0C;  // Ctrl+_
  return table;
}

constexpr std::array<std::uint8_t, 128> kScanOf = MakeScanTable();

Key Ascii(std::uint8_t code) { return Key{code, kScanOf[code & 0x7F]}; }
Key Special(std::uint8_t scan) { return Key{0, scan}; }

bool IsLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsMiddle(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters, intermediates

// Parameters of a sequence: numbers separated by ';', an empty one is -1. Nothing when
// other bytes (private markers, intermediates) are present: no key sends those.
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  int current = -1;
  for (const char c : text) {
    if (c == ';') {
      numbers.push_back(current);
      current = -1;
    } else if (c >= '0' && c <= '9') {
      if (current < 0) current = 0;
      if (current < 10000) current = current * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(current);
  return numbers;
}

// No parameters, or "1;modifier" (xterm's modified keys); the modifier is not told apart.
bool PlainOrModified(const std::vector<int>& p) {
  return p.empty() || (p.size() <= 2 && (p[0] == -1 || p[0] == 1));
}

// The letter finals shared by CSI and SS3: cursor keys, Home/End, F1-F4.
std::optional<std::uint8_t> LetterKey(char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return static_cast<std::uint8_t>(scan::kF1 + 1);
    case 'R':
      return static_cast<std::uint8_t>(scan::kF1 + 2);
    case 'S':
      return static_cast<std::uint8_t>(scan::kF1 + 3);
    // rxvt: Shift+arrow as CSI a-d, Ctrl+arrow as SS3 a-d.
    case 'a':
      return scan::kUp;
    case 'b':
      return scan::kDown;
    case 'c':
      return scan::kRight;
    case 'd':
      return scan::kLeft;
    default:
      return std::nullopt;
  }
}

// CSI n ~ (VT220, xterm, Linux console) and rxvt's CSI n ^ / @ / $ for modified keys.
std::optional<std::uint8_t> NumberedKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;  // Find on a VT220, Home elsewhere; 7 is rxvt's Home
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDelete;
    case 4:
    case 8:
      return scan::kEnd;  // Select on a VT220, End elsewhere; 8 is rxvt's End
    case 5:
      return scan::kPageUp;
    case 6:
      return scan::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint8_t>(scan::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint8_t>(scan::kF1 + 5 + (n - 17));
    default:
      return std::nullopt;
  }
}

std::optional<Key> DecodeCsi(std::string_view middle, char final) {
  const auto params = Parameters(middle);
  if (!params) return std::nullopt;
  const std::vector<int>& p = *params;
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    if (p.empty() || p.size() > 2) return std::nullopt;
    if (const auto s = NumberedKey(p[0])) return Special(*s);
    return std::nullopt;
  }
  if (final == 'Z' && p.empty()) return Special(0x0F);  // Shift+Tab
  if (final >= 'a' && final <= 'd' && !p.empty()) return std::nullopt;
  if (!PlainOrModified(p)) return std::nullopt;
  if (const auto s = LetterKey(final)) return Special(*s);
  return std::nullopt;
}

std::optional<Key> DecodeSs3(std::string_view middle, char final) {
  const auto params = Parameters(middle);
  if (!params) return std::nullopt;
  if (const auto s = LetterKey(final)) return Special(*s);
  return std::nullopt;
}

class Decoding {
 public:
  Decoding(bool utf8, std::string& held, std::deque<Key>& keys)
      : utf8_(utf8), held_(held), keys_(keys) {}

  void Byte(std::uint8_t b) {
    if (held_.empty()) {
      Fresh(b);
    } else if (static_cast<std::uint8_t>(held_[0]) == kEsc) {
      InSequence(b);
    } else {
      InUtf8(b);
    }
  }

  // The Esc timeout ran out: what is held is all there is.
  void Flush() {
    if (held_ == "\x1b") {
      keys_.push_back(Ascii(kEsc));
    } else if (held_ == "\x1bO") {
      keys_.push_back(Special(kScanOf['o']));  // Alt+O
    }
    // Any other start of a sequence or of a UTF-8 character is no key.
    held_.clear();
  }

  InputNews news;

 private:
  void Fresh(std::uint8_t b) {
    if (b == kEsc) {
      held_.assign(1, static_cast<char>(b));
    } else if (b == kBreakByte) {
      news.break_key = true;
    } else if (b == kDel) {
      keys_.push_back(Ascii(kBackspace));
    } else if (b < 0x80) {
      keys_.push_back(Ascii(b));
    } else if (utf8_) {
      const std::string lead(1, static_cast<char>(b));
      if (IsUtf8Prefix(lead)) held_ = lead;  // a byte that cannot lead is dropped
    } else {
      Character(b);  // Latin-1: the byte is the character
    }
  }

  void Character(char32_t ch) {
    // Characters code page 437 lacks cannot be typed into this console.
    if (const auto code = Cp437FromUnicode(ch)) keys_.push_back(Key{*code, 0});
  }

  void InUtf8(std::uint8_t b) {
    std::string candidate = held_;
    candidate.push_back(static_cast<char>(b));
    if (const auto decoded = DecodeUtf8(candidate);
        decoded && decoded->length == candidate.size()) {
      held_.clear();
      Character(decoded->ch);
    } else if (IsUtf8Prefix(candidate)) {
      held_ = std::move(candidate);
    } else {
      // A broken character: drop what was held, the byte starts afresh.
      held_.clear();
      Fresh(b);
    }
  }

  void InSequence(std::uint8_t b) {
    if (held_.size() == 1) {
      AfterEsc(b);
      return;
    }
    const char introducer = held_[1];
    if (b == kEsc || b < 0x20 || b >= 0x80) {
      // No key sends this inside a sequence: the sequence is dropped, the byte stands.
      held_.clear();
      Fresh(b);
      return;
    }
    if (introducer == '[' && held_.size() == 2 && b == '[') {
      held_.push_back('[');  // Linux console F1-F5: ESC [ [ A ... ESC [ [ E
      return;
    }
    if (introducer == '[' && held_.size() == 3 && held_[2] == '[') {
      held_.clear();
      if (b >= 'A' && b <= 'E')
        keys_.push_back(Special(static_cast<std::uint8_t>(scan::kF1 + (b - 'A'))));
      return;
    }
    // rxvt ends Shift-modified keys with '$' (CSI 2 $); in replies with a private marker
    // it is an intermediate byte (CSI ? 25 ; 1 $ y).
    const bool private_marker =
        introducer == '[' && held_.size() > 2 && held_[2] >= 0x3C && held_[2] <= 0x3F;
    const bool final = IsFinal(b) || (b == '$' && introducer == '[' && !private_marker);
    if (!final) {
      if (!IsMiddle(b)) {
        held_.clear();  // DEL inside a sequence
        return;
      }
      if (held_.size() >= kMaxSequence) {
        held_.resize(2);
        held_.push_back(kOverlongMark);
      } else if (held_.back() != kOverlongMark) {
        held_.push_back(static_cast<char>(b));
      }
      return;
    }
    const std::string_view middle = std::string_view(held_).substr(2);
    const auto key = introducer == '[' ? DecodeCsi(middle, static_cast<char>(b))
                                       : DecodeSs3(middle, static_cast<char>(b));
    held_.clear();
    if (key) keys_.push_back(*key);  // unknown sequences are dropped whole
  }

  void AfterEsc(std::uint8_t b) {
    if (b == '[' || b == 'O') {
      held_.push_back(static_cast<char>(b));
    } else if (b == kEsc) {
      keys_.push_back(Ascii(kEsc));  // Esc pressed twice; the second may start a sequence
    } else if (IsLetter(b)) {
      held_.clear();
      keys_.push_back(Special(kScanOf[b]));  // Alt+letter
    } else if (b >= '0' && b <= '9') {
      held_.clear();
      // Alt+1 ... Alt+9, Alt+0 have scan codes 0x78 ... 0x81 on a PC.
      keys_.push_back(Special(static_cast<std::uint8_t>(b == '0' ? 0x81 : 0x78 + (b - '1'))));
    } else if (b < 0x20 || b >= 0x80) {
      // Esc followed by a control or a non-ASCII character: both are typed keys.
      held_.clear();
      keys_.push_back(Ascii(kEsc));
      Fresh(b);
    } else {
      held_.clear();  // Alt with punctuation: no key of this console
    }
  }

  bool utf8_;
  std::string& held_;
  std::deque<Key>& keys_;
};

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

InputNews KeyDecoder::Feed(std::string_view bytes, std::deque<Key>& keys) {
  Decoding decoding(utf8_, held_, keys);
  for (const char c : bytes) decoding.Byte(static_cast<std::uint8_t>(c));
  return decoding.news;
}

InputNews KeyDecoder::Flush(std::deque<Key>& keys) {
  Decoding decoding(utf8_, held_, keys);
  decoding.Flush();
  return decoding.news;
}

}  // namespace mirelka::console
