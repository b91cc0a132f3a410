// The alternate-names table read as a stream, each place held offered its names in the
// language asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/gazetteer/conversion_report.hpp"
#include "tools/gazetteer/named_places.hpp"

namespace mirelka::gazetteer {

struct AlternateNameCounts {
  std::uint64_t read = 0;
  std::uint64_t bad = 0;
  std::uint64_t in_language = 0;  // rows in the language for places held
  std::uint64_t not_taken = 0;    // of those: colloquial or historic
  std::uint64_t unfit = 0;        // of those: no form in code page 437, or over the line
};

// Reads the table at `path` ("-": standard input; a zip is read from inside) once. Only
// rows in `language` for places that `places` holds are looked at further, so memory
// holds no more than the best name of each place. Bad rows go to `bad`. Throws Failure
// when the table cannot be read or is empty.
AlternateNameCounts ReadAlternateNames(const std::string& path, std::string_view language,
                                       NamedPlaces& places, BadLineLog& bad);

}  // namespace mirelka::gazetteer
