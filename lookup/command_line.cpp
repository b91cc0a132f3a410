// The command-line tail: the arguments joined by single blanks, less leading blanks.
#include "lookup/command_line.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "charset/transliteration.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "format/gazetteer_format.hpp"

namespace mirelka::lookup {

namespace {

// The argument read in the locale's code set and turned into code page 437 with the
// gazetteer converter's close letters: close letters for what the code page lacks ("Łódź" is
// "Lódz", as the converter stored it), '?' where there is none. An argument that the code
// set does not read is taken byte for byte.
std::string ArgumentBytes(std::string_view argument, const charset::LocaleCodeSet& code_set) {
  const std::optional<std::string> utf8 = code_set.ToUtf8(argument);
  if (!utf8) return std::string(argument);
  charset::Cp437Converter converter;
  const std::optional<charset::Cp437Text> converted = converter.SearchText(*utf8);
  if (!converted) return std::string(argument);
  return converted->bytes;
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv,
                            const charset::LocaleCodeSet& code_set) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail.push_back(' ');
    tail += ArgumentBytes(argv[i], code_set);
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
