// The command-line tail: the arguments joined by single blanks, less leading blanks.
#include "lookup/command_line.hpp"

#include <algorithm>
#include <string_view>

#include "console/cp437.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "format/gazetteer_format.hpp"

namespace mirelka::lookup {

namespace {

// The argument in code page 437 when it is valid UTF-8 made only of characters the code
// page has; otherwise its bytes as they are.
std::string ArgumentBytes(std::string_view argument) {
  std::string converted;
  std::string_view rest = argument;
  while (!rest.empty()) {
    const auto decoded = console::DecodeUtf8(rest);
    if (!decoded) return std::string(argument);
    const auto code = console::Cp437FromUnicode(decoded->ch);
    if (!code) return std::string(argument);
    converted.push_back(static_cast<char>(*code));
    rest.remove_prefix(decoded->length);
  }
  return converted;
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += ArgumentBytes(argv[i]);
  }
  // Only leading blanks go; a leading tab stays.
  tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
  // Every text of the program is at most as long as a gazetteer line may be; searching
  // with a longer one would quietly find nothing.
  if (tail.size() > format::kMaxLineLength)
    failure::RaiseFailure(failure::kTooLong, failure::site::kSearchTextTooLong);
  return tail;
}

}  // namespace mirelka::lookup
