// The order of a gazetteer's lines: as in a German phone book, the same on every machine.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirelka::gazetteer {

// Compares two places by their names (code page 437) and what their lines hold after the
// name (`rest`: padding and coordinates). Names compare first with small and capital
// letters alike, accents ignored and ß read as ss; among names equal so, with accents and
// case (the plain letter before the accented one), then code for code; among equal names,
// the rests decide, so that places of one name follow one another by their coordinates.
// Letters compare by their Unicode values, never by a locale. Negative, 0 or positive
// like strcmp.
int ComparePhoneBook(std::string_view a_name, std::string_view a_rest, std::string_view b_name,
                     std::string_view b_rest);

// The first letters of the name's first key (case and accents ignored), packed so that
// names whose prefixes differ compare as these numbers do: a sort can decide most
// comparisons without walking the names. Equal prefixes decide nothing.
std::uint64_t PhoneBookPrefix(std::string_view name);

}  // namespace mirelka::gazetteer
