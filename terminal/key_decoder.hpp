// Turns the bytes a terminal sends into PC key presses (character code, scan code):
// printable ASCII and control codes as themselves, UTF-8 characters that code page 437
// has as their CP437 code, cursor and function keys in their xterm, VT220, rxvt and Linux
// console encodings as code 0 with the PC scan code (modified keys with the PC's own
// codes: Ctrl+Left is 0x73, not Left's 0x4B), Alt with a letter as code 0. Pure: the
// caller reads the bytes and runs the Esc timeout.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/console_device.hpp"
#include "console/key.hpp"

namespace mirelka::console {

// How long a lone Esc waits for the rest of an escape sequence.
inline constexpr int kEscapeTimeoutMs = 25;

class KeyDecoder {
 public:
  // Well-formed UTF-8 is decoded in any locale. `utf8`: the locale is UTF-8, so other
  // bytes above 0x7F are dropped; otherwise each of them is one Latin-1 character.
  explicit KeyDecoder(bool utf8);

  // Decodes `bytes` (a sequence may be split across calls), appending keys in order. The
  // break key (Ctrl+\) is reported in the result, not appended.
  InputNews Feed(std::string_view bytes, std::deque<Key>& keys);
  // Whether bytes are held that may still begin a longer sequence (a lone Esc, the start
  // of a UTF-8 character).
  bool Pending() const { return !held_.empty(); }
  // The Esc timeout ran out: what is held counts as typed (a lone Esc is the Esc key; the
  // start of a UTF-8 character is Latin-1 or dropped, as above).
  InputNews Flush(std::deque<Key>& keys);

 private:
  bool utf8_;
  std::string held_;  // the start of an escape sequence or UTF-8 character
  bool alt_ = false;  // an extra Esc came before the sequence held: rxvt's Alt
};

}  // namespace mirelka::console
