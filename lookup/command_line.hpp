// The command-line tail: the arguments joined by single blanks, less leading blanks.
#pragma once

#include <string>

#include "charset/locale_code_set.hpp"

namespace mirelka::lookup {

// Each argument is read in the locale's code set (valid UTF-8 as UTF-8) and converted to
// code page 437 with the gazetteer converter's close letters; an argument the code set
// does not read is taken byte for byte. A tail of more than 8174 bytes (the longest text
// the program has) is failure 15.
std::string CommandLineText(int argc, const char* const* argv,
                            const charset::LocaleCodeSet& code_set);

}  // namespace mirelka::lookup
