// Turns the bytes a terminal sends into PC key presses (character code, scan code):
// printable ASCII and control codes as themselves, other characters (UTF-8, or a byte of
// the locale's code set) as their CP437 code or the close letter the gazetteer converter
// gives them (Ł as L; one the code page has no letter for as console::kUnshownCharacter), cursor
// and function keys in their xterm, VT220, rxvt and Linux console encodings as code 0 with the PC
// scan code (modified keys with the PC's own codes: Ctrl+Left is 0x73, not Left's 0x4B), Alt with a
// letter as code 0. Pure: the caller reads the bytes and runs the Esc timeout.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "charset/locale_code_set.hpp"
#include "console/console_device.hpp"
#include "console/key.hpp"

namespace mirelka::terminal {

// How long a lone Esc waits for the rest of an escape sequence.
inline constexpr int kEscapeTimeoutMs = 25;

class KeyDecoder {
 public:
  // Well-formed UTF-8 is decoded in any locale. In a UTF-8 locale other bytes above 0x7F
  // are dropped; otherwise each of them is one character of the code set.
  explicit KeyDecoder(const charset::LocaleCodeSet& code_set);
  // `utf8`: a UTF-8 locale; otherwise one whose other bytes are Latin-1.
  explicit KeyDecoder(bool utf8);

  // Decodes `bytes` (a sequence may be split across calls), appending keys in order. The
  // break key (Ctrl+\) is reported in the result, not appended.
  console::InputNews Feed(std::string_view bytes, std::deque<console::Key>& keys);
  // Whether bytes are held that may still begin a longer sequence (a lone Esc, the start
  // of a UTF-8 character).
  bool Pending() const { return state_ != State::kGround; }
  // The Esc timeout ran out: what is held counts as typed (a lone Esc is the Esc key; the
  // start of a UTF-8 character is Latin-1 or dropped, as above).
  console::InputNews Flush(std::deque<console::Key>& keys);

 private:
  // Where the decoder stands between two bytes.
  enum class State {
    kGround,         // nothing held
    kEsc,            // ESC
    kEscEsc,         // ESC ESC: Esc twice, or rxvt's Alt before a sequence
    kCsi,            // ESC [ and its parameter bytes
    kSs3,            // ESC O and its parameter bytes
    kLinuxFunction,  // ESC [ [: the Linux console's F1 to F5
    kUtf8,           // the start of a UTF-8 character
  };
  // Where the decoded keys go, and what else was found on the way.
  struct Output {
    std::deque<console::Key>& keys;
    console::InputNews news;
  };

  void Byte(std::uint8_t b, Output& out);
  void Ground(std::uint8_t b, Output& out);
  void InUtf8(std::uint8_t b, Output& out);
  void AfterEsc(std::uint8_t b, Output& out);
  void AfterEscEsc(std::uint8_t b, Output& out);
  void InSequence(std::uint8_t b, Output& out);
  void LinuxFunction(std::uint8_t b, Output& out);
  void Character(char32_t ch, Output& out) const;
  void LocaleByte(std::uint8_t b, Output& out) const;
  void Unfinished(std::string_view bytes, Output& out) const;
  void Reset();

  bool utf8_;
  std::array<char32_t, 128> high_bytes_{};  // the code set's characters of 0x80 up, 0: none
  State state_ = State::kGround;
  // kUtf8: the character's bytes so far; kCsi and kSs3: the parameter and intermediate
  // bytes after the introducer.
  std::string held_;
  // The sequence ran over the longest one kept whole: it is skipped to its final byte.
  bool overlong_ = false;
  bool alt_ = false;  // an extra Esc came before the sequence held: rxvt's Alt
};

}  // namespace mirelka::terminal
