// The order of a gazetteer's lines: as in a German phone book, the same on every machine.
#pragma once

#include <string_view>

namespace mirelka::gazetteer {

// Compares two lines of code page 437 whose place names are `a_name` and `b_name` (the
// names at the lines' starts). Names compare first with small and capital letters alike,
// accents ignored and ß read as ss; among names equal so, with accents and case (the
// plain letter before the accented one), then code for code; last the whole lines, so
// that places of one name follow one another by their coordinates. Letters compare by
// their Unicode values, never by a locale. Negative, 0 or positive like strcmp.
int ComparePhoneBook(std::string_view a_line, std::string_view a_name, std::string_view b_line,
                     std::string_view b_name);

}  // namespace mirelka::gazetteer
