// The command-line tail: the arguments joined by single blanks, less leading blanks.
#pragma once

#include <string>

namespace mirelka::lookup {

// Arguments that are valid UTF-8 with every character in code page 437 are converted to
// CP437 bytes; other arguments are taken byte for byte. A tail of more than 8174 bytes
// (the longest text the program has) is failure 15.
std::string CommandLineText(int argc, const char* const* argv);

}  // namespace mirelka::lookup
