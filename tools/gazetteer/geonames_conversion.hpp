// The geonames mode: GeoNames rows to gazetteer lines, filtered, de-duplicated and sorted.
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
  enum class Problem { kNone, kColumns, kUtf8, kCoordinates, kPopulation };
  Kind kind = Kind::kBadRow;
  Problem problem = Problem::kNone;
  std::string line;  // kPlace: the gazetteer line without its line end
  std::size_t name_length = 0;
  bool transliterated = false;  // the name, with close letters for some characters
  bool from_ascii_name = false;
  std::string reason;
};

class RowConverter {
 public:
  explicit RowConverter(GeonamesFilter filter) : filter_(std::move(filter)) {}
  // `row` without its line end.
  RowOutcome Convert(std::string_view row);

 private:
  GeonamesFilter filter_;
  Cp437Converter cp437_;
};

struct GeonamesJob {
  GeonamesFilter filter;
  std::vector<std::string> inputs;  // "-" is standard input
  std::string output;
};

// Reads every input, writes the output whole (or not at all) and the summary to `log`.
// Throws Failure when no file is written.
void RunGeonames(const GeonamesJob& job, std::FILE* log);

}  // namespace mirelka::gazetteer
