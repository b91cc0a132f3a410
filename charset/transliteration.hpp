// UTF-8 to code page 437: validation, composition, and a close letter for each character
// the code page lacks. One conversion for the gazetteer converter and the lookup: a name
// searched for, written with its own letters, becomes exactly what the converter stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::charset {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

struct Cp437Text {
  std::string bytes;            // code page 437, never a control byte
  bool transliterated = false;  // a character was replaced by a close letter
  std::size_t unmapped = 0;     // characters with no close letter (free text: written as '?')
};

// Turns UTF-8 into code page 437. The text is composed (NFC) first, so that a letter
// followed by a combining accent is the code page's accented letter where it has one.
// A character the code page lacks becomes its close letter: from a short table of our
// own (ł → l, ø → ö, œ → oe, typographic quotes and dashes), otherwise its compatibility
// decomposition without the marks (Č → C, ő → o, ﬁ → fi). Only the printable ASCII range
// and the upper half of the code page are written.
// Appends the code page 437 form of one character: itself where the code page has it as
// printable ASCII or in its upper half, else its close letter (one or more: œ is "oe").
// False, with nothing appended, where there is none (the lower half's glyphs ☺ ♪ … count
// as none: in a gazetteer line they are control bytes).
bool AppendCp437Form(char32_t ch, std::string& out);

class Cp437Converter {
 public:
  // A place name: runs of white space become one blank, none stays at either end.
  // Nothing when the input is not valid UTF-8, the name is empty, or a character has
  // no close letter.
  std::optional<Cp437Text> PlaceName(std::string_view utf8);
  // A line of free text, kept as it is: a tab becomes a blank, a character without a
  // close letter (control characters included) becomes '?'. Nothing when the input is
  // not valid UTF-8.
  std::optional<Cp437Text> FreeText(std::string_view utf8);
  // A text searched for: as a free text, but every ASCII character as itself (a tab
  // stays a tab). Nothing when the input is not valid UTF-8.
  std::optional<Cp437Text> SearchText(std::string_view utf8);

 private:
  bool Compose(std::string_view utf8);

  std::vector<std::int32_t> code_points_;  // scratch, kept between calls to spare allocations
};

}  // namespace mirelka::charset
