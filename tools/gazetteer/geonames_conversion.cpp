// GeoNames rows to gazetteer lines, and the run over all inputs.
#include "tools/gazetteer/geonames_conversion.hpp"

#include <algorithm>

#include "tools/gazetteer/atomic_output.hpp"
#include "tools/gazetteer/conversion_report.hpp"
#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/geonames_row.hpp"
#include "tools/gazetteer/line_reader.hpp"
#include "tools/gazetteer/place_set.hpp"

namespace mirelka::gazetteer {

namespace {

// A GeoNames row is a few hundred bytes; its alternate names make some a few thousand.
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;

// A column's text as it may be shown in a report: printable ASCII, shortened.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < 24; ++i) {
    const char c = text[i];
    out += c >= 0x20 && c < 0x7F ? c : '?';
  }
  if (text.size() > 24) out += "...";
  return out + "\"";
}

RowOutcome BadRow(RowOutcome::Problem problem, std::string reason) {
  RowOutcome outcome;
  outcome.kind = RowOutcome::Kind::kBadRow;
  outcome.problem = problem;
  outcome.reason = std::move(reason);
  return outcome;
}

}  // namespace

RowOutcome RowConverter::Convert(std::string_view row) {
  std::size_t columns = 0;
  const std::optional<GeonamesRow> fields = SplitGeonamesRow(row, columns);
  if (!fields) {
    return BadRow(RowOutcome::Problem::kColumns,
                  std::to_string(columns) + " tab-separated columns, not 19");
  }
  if (!IsValidUtf8(row)) return BadRow(RowOutcome::Problem::kUtf8, "invalid UTF-8");
  const std::optional<double> latitude = ParseDecimal(fields->latitude);
  if (!latitude || *latitude < -90 || *latitude > 90) {
    return BadRow(RowOutcome::Problem::kCoordinates,
                  "latitude " + Quoted(fields->latitude) + " is not a number from -90 to 90");
  }
  const std::optional<double> longitude = ParseDecimal(fields->longitude);
  if (!longitude || *longitude < -180 || *longitude > 180) {
    return BadRow(RowOutcome::Problem::kCoordinates,
                  "longitude " + Quoted(fields->longitude) + " is not a number from -180 to 180");
  }

  RowOutcome outcome;
  outcome.kind = RowOutcome::Kind::kFilteredOut;
  if (!filter_.countries.empty() && std::find(filter_.countries.begin(), filter_.countries.end(),
                                              fields->country_code) == filter_.countries.end()) {
    return outcome;
  }
  if (!filter_.classes.empty() &&
      (fields->feature_class.size() != 1 ||
       filter_.classes.find(fields->feature_class[0]) == std::string::npos)) {
    return outcome;
  }
  if (filter_.min_population) {
    const std::optional<std::uint64_t> population = ParseWholeNumber(fields->population);
    if (!population) {
      return BadRow(RowOutcome::Problem::kPopulation,
                    "population " + Quoted(fields->population) + " is not a whole number");
    }
    if (*population < *filter_.min_population) return outcome;
  }

  std::optional<Cp437Text> name = cp437_.PlaceName(fields->name);
  if (!name) {
    name = cp437_.PlaceName(fields->ascii_name);
    outcome.from_ascii_name = name.has_value();
  }
  if (!name) {
    outcome.kind = RowOutcome::Kind::kNoName;
    return outcome;
  }
  outcome.transliterated = name->transliterated && !outcome.from_ascii_name;
  std::optional<std::string> line = FormatPlaceLine(name->bytes, *latitude, *longitude);
  if (!line) {
    outcome.kind = RowOutcome::Kind::kLineTooLong;
    return outcome;
  }
  outcome.kind = RowOutcome::Kind::kPlace;
  outcome.line = std::move(*line);
  outcome.name_length = name->bytes.size();
  return outcome;
}

void RunGeonames(const GeonamesJob& job, std::FILE* log) {
  AtomicOutput output(job.output);
  RowConverter converter(job.filter);
  PlaceSet places;
  BadLineLog bad(log);
  std::uint64_t read = 0, filtered = 0, no_name = 0, too_long = 0, repeated = 0;
  std::uint64_t transliterated = 0, from_ascii = 0;
  std::uint64_t over_long = 0, columns = 0, utf8 = 0, coordinates = 0, population = 0;

  for (const std::string& input : job.inputs) {
    LineReader reader(input, kMaxRowBytes);
    InputLine line;
    while (reader.Next(line)) {
      ++read;
      if (line.too_long) {
        bad.Report(reader.name(), line.number, "over 1 MiB, not a row of a GeoNames dump");
        ++over_long;
        continue;
      }
      RowOutcome outcome = converter.Convert(line.text);
      switch (outcome.kind) {
        case RowOutcome::Kind::kBadRow:
          bad.Report(reader.name(), line.number, outcome.reason);
          switch (outcome.problem) {
            case RowOutcome::Problem::kColumns:
              ++columns;
              break;
            case RowOutcome::Problem::kUtf8:
              ++utf8;
              break;
            case RowOutcome::Problem::kCoordinates:
              ++coordinates;
              break;
            case RowOutcome::Problem::kPopulation:
            case RowOutcome::Problem::kNone:
              ++population;
              break;
          }
          break;
        case RowOutcome::Kind::kFilteredOut:
          ++filtered;
          break;
        case RowOutcome::Kind::kNoName:
          ++no_name;
          break;
        case RowOutcome::Kind::kLineTooLong:
          ++too_long;
          break;
        case RowOutcome::Kind::kPlace:
          if (outcome.transliterated) ++transliterated;
          if (outcome.from_ascii_name) ++from_ascii;
          if (!places.Insert(outcome.line, outcome.name_length)) ++repeated;
          break;
      }
    }
    if (reader.bytes_read() == 0) throw Failure(reader.name() + ": empty input");
  }

  const std::uint64_t kept = places.size();
  const auto summary = [&] {
    WriteSummary(log, {
                          {"lines read", read, 0},
                          {"bad lines, skipped", bad.count(), 1},
                          {"not 19 tab-separated columns", columns + over_long, 2},
                          {"invalid UTF-8", utf8, 2},
                          {"latitude or longitude not a number in range", coordinates, 2},
                          {"population not a whole number", population, 2},
                          {"left out by the filters", filtered, 1},
                          {"no name in code page 437, skipped", no_name, 1},
                          {"line over 74 bytes, skipped", too_long, 1},
                          {"repeated lines, written once", repeated, 1},
                          {"names transliterated", transliterated, 1},
                          {"names taken from asciiname", from_ascii, 1},
                          {"lines written", kept, 0},
                      });
  };
  if (kept == 0) {
    summary();
    throw Failure("no place to write; " + job.output + " is left as it was");
  }
  static constexpr std::string_view kLineEnd = "\r\n";
  places.ForEachSorted([&output](std::string_view text) {
    output.Write(text);
    output.Write(kLineEnd);
  });
  output.Commit();
  summary();
  std::fprintf(log, "mirelka-gazetteer: wrote %s (%llu lines, %llu bytes)\n", job.output.c_str(),
               static_cast<unsigned long long>(kept),
               static_cast<unsigned long long>(output.bytes_written()));
}

}  // namespace mirelka::gazetteer
