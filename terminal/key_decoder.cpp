// The key decoder's states and key-form tables: terminal bytes to PC key presses.
#include "terminal/key_decoder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "charset/transliteration.hpp"
#include "console/control_codes.hpp"
#include "console/cp437.hpp"

namespace mirelka::terminal {

namespace {

using console::control::kBackspace;
using console::control::kBreakByte;
using console::control::kDel;
using console::control::kEsc;

// Longest escape sequence kept whole (ESC, introducer, parameters). Anything longer is no
// key: it is skipped to its final byte and dropped, so a runaway sequence cannot grow the
// buffer.
constexpr std::size_t kMaxSequence = 32;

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

// The PC's F11 and F12 (enhanced keyboard).
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;

// Modifier bits as xterm counts them: its parameter is 1 + these bits.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// The PC scan codes of a cursor or function key with Shift, Ctrl and Alt (character
// code 0 for all of them). F1-F10 follow a pattern and are not listed.
struct Variants {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};
constexpr Variants kVariants[] = {
    {console::scan_code::kHome, console::scan_code::kHome, 0x77, 0x97},
    {console::scan_code::kUp, console::scan_code::kUp, 0x8D, 0x98},
    {console::scan_code::kPageUp, console::scan_code::kPageUp, 0x84, 0x99},
    {console::scan_code::kLeft, console::scan_code::kLeft, 0x73, 0x9B},
    {console::scan_code::kRight, console::scan_code::kRight, 0x74, 0x9D},
    {console::scan_code::kEnd, console::scan_code::kEnd, 0x75, 0x9F},
    {console::scan_code::kDown, console::scan_code::kDown, 0x91, 0xA0},
    {console::scan_code::kPageDown, console::scan_code::kPageDown, 0x76, 0xA1},
    {console::scan_code::kInsert, console::scan_code::kInsert, 0x92, 0xA2},
    {console::scan_code::kDelete, console::scan_code::kDelete, 0x93, 0xA3},
    {kF11, 0x87, 0x89, 0x8B},
    {kF12, 0x88, 0x8A, 0x8C},
};

// A PC reports one modifier per key: Alt before Ctrl before Shift. So Ctrl+Left is 0x73
// and only the plain (or shifted) Left arrow keeps 0x4B.
std::uint8_t WithModifiers(std::uint8_t plain, int modifiers) {
  if (modifiers == 0) return plain;
  const bool alt = (modifiers & kAlt) != 0;
  const bool ctrl = (modifiers & kCtrl) != 0;
  if (plain >= console::scan_code::kF1 && plain <= console::scan_code::kF10) {
    // Shift+F1 is 0x54, Ctrl+F1 0x5E, Alt+F1 0x68, each run of ten in order.
    const int base = alt ? 0x68 : ctrl ? 0x5E : 0x54;
    return static_cast<std::uint8_t>(base + (plain - console::scan_code::kF1));
  }
  for (const Variants& v : kVariants) {
    if (v.plain == plain) return alt ? v.alt : ctrl ? v.ctrl : v.shift;
  }
  return plain;
}

// xterm's modifier parameter: 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl ... 8 Ctrl+Alt+Shift;
// 1 or empty is none. Higher values add Meta or Super, which no PC key has.
std::optional<int> ModifierBits(int parameter) {
  if (parameter == -1 || parameter == 1) return 0;
  if (parameter >= 2 && parameter <= 8) return parameter - 1;
  return std::nullopt;
}

console::Key Ascii(std::uint8_t code) { return console::Key{code, kScanOf[code & 0x7F]}; }
console::Key Special(std::uint8_t scan) { return console::Key{0, scan}; }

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

// The modifiers of a letter-final key: no parameters, "1", or "1;m" as xterm sends them.
// `modifier_alone`: a single parameter is the modifier (SS3 5 D, from xterm's
// modifyCursorKeys=0 and older terminals).
std::optional<int> LetterModifiers(const std::vector<int>& p, bool modifier_alone) {
  if (p.empty()) return 0;
  if (p.size() == 1) {
    if (modifier_alone) return ModifierBits(p[0]);
    return p[0] == -1 || p[0] == 1 ? std::optional<int>(0) : std::nullopt;
  }
  if (p.size() == 2 && (p[0] == -1 || p[0] == 1)) return ModifierBits(p[1]);
  return std::nullopt;
}

// A key form: the final byte (or the number) of a sequence, and the key's scan code.
template <typename Form>
struct KeyForm {
  Form form;
  std::uint8_t scan;
};

template <typename Form, std::size_t N>
std::optional<std::uint8_t> Lookup(const KeyForm<Form> (&table)[N], Form form) {
  for (const KeyForm<Form>& entry : table) {
    if (entry.form == form) return entry.scan;
  }
  return std::nullopt;
}

constexpr auto kF2 = static_cast<std::uint8_t>(console::scan_code::kF1 + 1);
constexpr auto kF3 = static_cast<std::uint8_t>(console::scan_code::kF1 + 2);
constexpr auto kF4 = static_cast<std::uint8_t>(console::scan_code::kF1 + 3);
constexpr auto kF5 = static_cast<std::uint8_t>(console::scan_code::kF1 + 4);
constexpr auto kF6 = static_cast<std::uint8_t>(console::scan_code::kF1 + 5);
constexpr auto kF7 = static_cast<std::uint8_t>(console::scan_code::kF1 + 6);
constexpr auto kF8 = static_cast<std::uint8_t>(console::scan_code::kF1 + 7);
constexpr auto kF9 = static_cast<std::uint8_t>(console::scan_code::kF1 + 8);
constexpr auto kF10 = static_cast<std::uint8_t>(console::scan_code::kF1 + 9);

// The letter finals shared by CSI and SS3: cursor keys, Home/End, F1-F4.
constexpr KeyForm<char> kLetterKeys[] = {
    {'A', console::scan_code::kUp},
    {'B', console::scan_code::kDown},
    {'C', console::scan_code::kRight},
    {'D', console::scan_code::kLeft},
    {'H', console::scan_code::kHome},
    {'F', console::scan_code::kEnd},
    {'P', console::scan_code::kF1},
    {'Q', kF2},
    {'R', kF3},
    {'S', kF4},
};

// rxvt's modified arrows: Shift+arrow as CSI a-d, Ctrl+arrow as SS3 a-d.
constexpr KeyForm<char> kRxvtArrows[] = {
    {'a', console::scan_code::kUp},
    {'b', console::scan_code::kDown},
    {'c', console::scan_code::kRight},
    {'d', console::scan_code::kLeft},
};

// CSI n ~ (VT220, xterm, Linux console) and rxvt's CSI n ^ / @ / $ for modified keys.
// 1 is Find on a VT220 and 4 Select, Home and End elsewhere; 7 and 8 are rxvt's.
constexpr KeyForm<int> kNumberedKeys[] = {
    {1, console::scan_code::kHome},
    {7, console::scan_code::kHome},
    {2, console::scan_code::kInsert},
    {3, console::scan_code::kDelete},
    {4, console::scan_code::kEnd},
    {8, console::scan_code::kEnd},
    {5, console::scan_code::kPageUp},
    {6, console::scan_code::kPageDown},
    {11, console::scan_code::kF1},
    {12, kF2},
    {13, kF3},
    {14, kF4},
    {15, kF5},
    {17, kF6},
    {18, kF7},
    {19, kF8},
    {20, kF9},
    {21, kF10},
    {23, kF11},
    {24, kF12},
};

// The Linux console's F1-F5: ESC [ [ A ... ESC [ [ E.
constexpr KeyForm<char> kLinuxFunctionKeys[] = {
    {'A', console::scan_code::kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// `alt`: the sequence came after an extra Esc, rxvt's way of sending Alt.
std::optional<console::Key> DecodeCsi(std::string_view middle, char final, int alt) {
  const auto params = Parameters(middle);
  if (!params) return std::nullopt;
  const std::vector<int>& p = *params;
  if (final == '~' || final == '^' || final == '@' || final == '$') {
    if (p.empty() || p.size() > 2) return std::nullopt;
    const auto plain = Lookup(kNumberedKeys, p[0]);
    if (!plain) return std::nullopt;
    std::optional<int> modifiers;
    if (final == '~') {
      modifiers = p.size() == 1 ? std::optional<int>(0) : ModifierBits(p[1]);
    } else if (p.size() == 1) {
      // rxvt puts the modifier in the final: $ Shift, ^ Ctrl, @ Ctrl+Shift.
      modifiers = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
    }
    if (!modifiers) return std::nullopt;
    return Special(WithModifiers(*plain, *modifiers | alt));
  }
  if (final == 'Z' && p.empty()) return Special(0x0F);  // Shift+Tab
  if (const auto arrow = Lookup(kRxvtArrows, final)) {
    if (!p.empty()) return std::nullopt;
    return Special(WithModifiers(*arrow, kShift | alt));
  }
  const auto plain = Lookup(kLetterKeys, final);
  const auto modifiers = LetterModifiers(p, false);
  if (!plain || !modifiers) return std::nullopt;
  return Special(WithModifiers(*plain, *modifiers | alt));
}

std::optional<console::Key> DecodeSs3(std::string_view middle, char final, int alt) {
  const auto params = Parameters(middle);
  if (!params) return std::nullopt;
  if (const auto arrow = Lookup(kRxvtArrows, final)) {
    if (!params->empty()) return std::nullopt;
    return Special(WithModifiers(*arrow, kCtrl | alt));
  }
  const auto plain = Lookup(kLetterKeys, final);
  const auto modifiers = LetterModifiers(*params, true);
  if (!plain || !modifiers) return std::nullopt;
  return Special(WithModifiers(*plain, *modifiers | alt));
}

}  // namespace

KeyDecoder::KeyDecoder(const charset::LocaleCodeSet& code_set) : utf8_(code_set.Utf8()) {
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    high_bytes_[byte - 0x80] = code_set.ByteCharacter(static_cast<std::uint8_t>(byte)).value_or(0);
  }
}

KeyDecoder::KeyDecoder(bool utf8) : KeyDecoder(charset::LocaleCodeSet(utf8 ? "UTF-8" : "")) {}

console::InputNews KeyDecoder::Feed(std::string_view bytes, std::deque<console::Key>& keys) {
  Output out{keys, {}};
  for (const char c : bytes) Byte(static_cast<std::uint8_t>(c), out);
  return out.news;
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  held_.clear();
  overlong_ = false;
}

void KeyDecoder::Byte(std::uint8_t b, Output& out) {
  switch (state_) {
    case State::kGround:
      Ground(b, out);
      return;
    case State::kUtf8:
      InUtf8(b, out);
      return;
    case State::kEsc:
      AfterEsc(b, out);
      return;
    case State::kEscEsc:
      AfterEscEsc(b, out);
      return;
    case State::kCsi:
    case State::kSs3:
    case State::kLinuxFunction:
      InSequence(b, out);
      return;
  }
}

// The Esc timeout ran out: what is held is all there is.
console::InputNews KeyDecoder::Flush(std::deque<console::Key>& keys) {
  Output out{keys, {}};
  const State state = state_;
  const bool bare_introducer = held_.empty() && !overlong_;
  const std::string held = std::move(held_);
  Reset();
  switch (state) {
    case State::kGround:
      return out.news;
    case State::kUtf8:
      Unfinished(held, out);  // the start of a UTF-8 character
      return out.news;
    default:
      break;
  }
  // An extra Esc before a sequence cut short was the Esc key after all.
  if (alt_ || state == State::kEscEsc) keys.push_back(Ascii(kEsc));
  if (state == State::kEsc || state == State::kEscEsc) {
    keys.push_back(Ascii(kEsc));
  } else if (state == State::kSs3 && bare_introducer) {
    keys.push_back(Special(kScanOf['o']));  // Alt+O
  }
  // Any other start of a sequence is no key.
  alt_ = false;
  return out.news;
}

void KeyDecoder::Ground(std::uint8_t b, Output& out) {
  if (b == console::control::kEsc) {
    state_ = State::kEsc;
    alt_ = false;
  } else if (b == console::control::kBreakByte) {
    if (out.news.break_key) out.news.repeated_break = true;
    out.news.break_key = true;
  } else if (b == console::control::kDel) {
    out.keys.push_back(Ascii(console::control::kBackspace));
  } else if (b < 0x80) {
    out.keys.push_back(Ascii(b));
  } else if (const std::string lead(1, static_cast<char>(b)); console::IsUtf8Prefix(lead)) {
    state_ = State::kUtf8;
    held_ = lead;
  } else if (!utf8_) {
    LocaleByte(b, out);  // no UTF-8 could begin with it: a byte of the locale's code set
  }
  // With a UTF-8 locale a byte that cannot begin a character is dropped.
}

// A character from 0x80 up: the code page's own, or the close letters the gazetteer
// converter writes for it (œ is o and e), or, where it has none, the mark that nothing
// could be typed.
void KeyDecoder::Character(char32_t ch, Output& out) const {
  std::string cp437;
  if (!charset::AppendCp437Form(ch, cp437)) {
    out.keys.push_back(console::kUnshownCharacter);
    return;
  }
  for (const char c : cp437) {
    const auto code = static_cast<std::uint8_t>(c);
    out.keys.push_back(code < 0x80 ? Ascii(code) : console::Key{code, 0});
  }
}

void KeyDecoder::LocaleByte(std::uint8_t b, Output& out) const {
  // A byte that is no character of the code set (a C1 control) is dropped.
  const char32_t ch = high_bytes_[b - 0x80];
  if (ch != 0) Character(ch, out);
}

// Bytes that began a UTF-8 character which never came whole: in a locale that is not
// UTF-8 they are its own characters, in its code set; in a UTF-8 locale they are noise.
void KeyDecoder::Unfinished(std::string_view bytes, Output& out) const {
  if (utf8_) return;
  for (const char c : bytes) LocaleByte(static_cast<std::uint8_t>(c), out);
}

// UTF-8 is decoded in every locale: terminals speak it whatever the locale says.
void KeyDecoder::InUtf8(std::uint8_t b, Output& out) {
  std::string candidate = held_;
  candidate.push_back(static_cast<char>(b));
  if (const auto decoded = console::DecodeUtf8(candidate);
      decoded && decoded->length == candidate.size()) {
    Reset();
    Character(decoded->ch, out);
  } else if (console::IsUtf8Prefix(candidate)) {
    held_ = std::move(candidate);
  } else {
    // A broken character: what was held goes, and the byte starts afresh.
    const std::string broken = std::move(held_);
    Reset();
    Unfinished(broken, out);
    Ground(b, out);
  }
}

void KeyDecoder::AfterEsc(std::uint8_t b, Output& out) {
  if (b == '[') {
    state_ = State::kCsi;
  } else if (b == 'O') {
    state_ = State::kSs3;
  } else if (b == console::control::kEsc) {
    // Esc pressed twice, or rxvt's Alt before a key's sequence: the next byte tells.
    state_ = State::kEscEsc;
  } else if (IsLetter(b)) {
    Reset();
    out.keys.push_back(Special(kScanOf[b]));  // Alt+letter
  } else if (b >= '0' && b <= '9') {
    Reset();
    // Alt+1 ... Alt+9, Alt+0 have scan codes 0x78 ... 0x81 on a PC.
    out.keys.push_back(Special(static_cast<std::uint8_t>(b == '0' ? 0x81 : 0x78 + (b - '1'))));
  } else if (b < 0x20 || b >= 0x80) {
    // Esc followed by a control or a non-ASCII character: both are typed keys.
    Reset();
    out.keys.push_back(Ascii(console::control::kEsc));
    Ground(b, out);
  } else {
    Reset();  // Alt with punctuation: no key of this console
  }
}

void KeyDecoder::AfterEscEsc(std::uint8_t b, Output& out) {
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::kCsi : State::kSs3;
    alt_ = true;
    return;
  }
  // No sequence follows: the first Esc was the Esc key, the second goes on as one.
  out.keys.push_back(Ascii(console::control::kEsc));
  state_ = State::kEsc;
  AfterEsc(b, out);
}

void KeyDecoder::LinuxFunction(std::uint8_t b, Output& out) {
  Reset();
  if (const auto plain = Lookup(kLinuxFunctionKeys, static_cast<char>(b))) {
    out.keys.push_back(Special(WithModifiers(*plain, alt_ ? kAlt : 0)));
  }
}

void KeyDecoder::InSequence(std::uint8_t b, Output& out) {
  if (b == console::control::kEsc || b < 0x20 || b >= 0x80) {
    // No key sends this inside a sequence: the sequence is dropped, the byte stands.
    Reset();
    Ground(b, out);
    return;
  }
  if (state_ == State::kLinuxFunction) {
    LinuxFunction(b, out);
    return;
  }
  const bool csi = state_ == State::kCsi;
  if (csi && held_.empty() && !overlong_ && b == '[') {
    state_ = State::kLinuxFunction;
    return;
  }
  // rxvt ends Shift-modified keys with '$' (CSI 2 $); in replies with a private marker
  // it is an intermediate byte (CSI ? 25 ; 1 $ y).
  const bool private_marker = csi && !held_.empty() && held_[0] >= 0x3C && held_[0] <= 0x3F;
  const bool final = IsFinal(b) || (b == '$' && csi && !private_marker);
  if (!final) {
    if (!IsMiddle(b)) {
      Reset();  // DEL inside a sequence
      return;
    }
    if (overlong_) return;
    if (2 + held_.size() >= kMaxSequence) {
      held_.clear();
      overlong_ = true;
    } else {
      held_.push_back(static_cast<char>(b));
    }
    return;
  }
  const int alt = alt_ ? kAlt : 0;
  std::optional<console::Key> key;
  if (!overlong_) {
    key = csi ? DecodeCsi(held_, static_cast<char>(b), alt)
              : DecodeSs3(held_, static_cast<char>(b), alt);
  }
  Reset();
  if (key) out.keys.push_back(*key);  // unknown sequences are dropped whole
}

}  // namespace mirelka::terminal
