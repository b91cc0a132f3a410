// The geonames mode: GeoNames rows to gazetteer lines, filtered, named in a language where
// asked, de-duplicated and sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/gazetteer/transliteration.hpp"

namespace mirelka::gazetteer {

struct GeonamesFilter {
  std::vector<std::string> countries;  // two capital letters each; empty keeps all
  std::string classes;                 // feature classes, one letter each; empty keeps all
  std::optional<std::uint64_t> min_population;
};

// What one row gives.
struct RowOutcome {
  enum class Kind {
    kPlace,
    kFilteredOut,
    kBadRow,       // not a row of the dump's format; `reason` tells why
    kNoName,       // neither name nor asciiname has a code page 437 form
    kLineTooLong,  // the line would be over 74 bytes
  };
  // What is wrong with a bad row, for the summary.
  enum class Problem { kNone, kColumns, kUtf8, kCoordinates, kPopulation, kGeonameid };
  Kind kind = Kind::kBadRow;
  Problem problem = Problem::kNone;
  std::string line;  // kPlace: the gazetteer line without its line end
  std::size_t name_length = 0;
  bool transliterated = false;  // the name, with close letters for some characters
  bool from_ascii_name = false;
  std::string reason;
  // A place skipped (kNoName, kLineTooLong), for its report: the dump's geonameid and name.
  std::string geonameid_text;
  std::string dump_name;
  // Where ids are read (names from the alternate-names table): the place's id, and for a
  // place skipped its coordinates, since a name from the table may still fit.
  std::uint32_t geonameid = 0;
  std::string coordinates;
};

class RowConverter {
 public:
  // `read_ids`: the geonameid column is read (a row without a whole number there is bad).
  explicit RowConverter(GeonamesFilter filter, bool read_ids = false)
      : filter_(std::move(filter)), read_ids_(read_ids) {}
  // `row` without its line end.
  RowOutcome Convert(std::string_view row);

 private:
  GeonamesFilter filter_;
  bool read_ids_;
  Cp437Converter cp437_;
};

// Names in a language from GeoNames' alternate-names table.
struct LanguageNames {
  std::string language;         // as GeoNames writes it: de, en, zh-CN
  std::string alternate_names;  // the table's path, "-" for standard input
  bool keep_names = false;      // write each place's own name as a line of its own too
};

struct GeonamesJob {
  GeonamesFilter filter;
  std::vector<std::string> inputs;  // "-" is standard input
  std::string output;
  std::optional<LanguageNames> names;
};

// Reads every input (then the alternate-names table, where given), writes the output
// whole (or not at all) and the report to `log`. Throws Failure when no file is written.
void RunGeonames(const GeonamesJob& job, std::FILE* log);

}  // namespace mirelka::gazetteer
