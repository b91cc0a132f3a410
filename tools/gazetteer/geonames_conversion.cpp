// GeoNames rows to gazetteer lines, and the run over all inputs.
#include "tools/gazetteer/geonames_conversion.hpp"

#include <algorithm>

#include "format/gazetteer_format.hpp"
#include "tools/gazetteer/alternate_name_row.hpp"
#include "tools/gazetteer/atomic_output.hpp"
#include "tools/gazetteer/conversion_report.hpp"
#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/geonames_row.hpp"
#include "tools/gazetteer/language_names.hpp"
#include "tools/gazetteer/line_reader.hpp"
#include "tools/gazetteer/message_text.hpp"
#include "tools/gazetteer/named_places.hpp"
#include "tools/gazetteer/place_set.hpp"
#include "tools/gazetteer/row_batches.hpp"

namespace mirelka::gazetteer {

namespace {

// A GeoNames row is a few hundred bytes; its alternate names make some a few thousand.
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;

constexpr std::string_view kNoNameReason = "neither name nor asciiname has a form in code page 437";
constexpr std::string_view kTooLongReason = "its line would be over 74 bytes";

// A column's text as it may be shown in a report, shortened.
std::string Quoted(std::string_view text) { return "\"" + Shown(text, 24) + "\""; }

// Starts from a fresh outcome, so whatever Convert had filled in before it found the fault is
// dropped.
RowOutcome BadRow(RowOutcome::Problem problem, std::string reason) {
  RowOutcome outcome;
  outcome.kind = RowOutcome::Kind::kBadRow;
  outcome.problem = problem;
  outcome.reason = std::move(reason);
  return outcome;
}

// Tallies of one batch, which RunGeonames adds into its own for the whole run. too_long is about
// the gazetteer line that would be written, over_long about the input row that was read.
struct Counts {
  std::uint64_t read = 0;
  std::uint64_t filtered = 0;
  // ConvertBatch leaves no_name and too_long at zero: whether such a place is really skipped is
  // known only in RunGeonames, which counts them there.
  std::uint64_t no_name = 0;
  std::uint64_t too_long = 0;
  std::uint64_t transliterated = 0;
  std::uint64_t from_ascii = 0;
  std::uint64_t over_long = 0;
  std::uint64_t columns = 0;
  std::uint64_t utf8 = 0;
  std::uint64_t coordinates = 0;
  std::uint64_t population = 0;
  std::uint64_t geonameid = 0;

  // A new counter has to be added here as well, or its batch figures never reach the summary.
  Counts& operator+=(const Counts& o) {
    read += o.read;
    filtered += o.filtered;
    no_name += o.no_name;
    too_long += o.too_long;
    transliterated += o.transliterated;
    from_ascii += o.from_ascii;
    over_long += o.over_long;
    columns += o.columns;
    utf8 += o.utf8;
    coordinates += o.coordinates;
    population += o.population;
    geonameid += o.geonameid;
    return *this;
  }
};

struct BatchResult {
  Counts counts;
  // Places are kept as offsets, not views, because place_bytes may move its storage while it
  // grows.
  struct Place {
    std::size_t offset;
    std::size_t length;
    std::size_t name_length;
    std::uint32_t geonameid;
  };
  std::string place_bytes;  // the place lines, one after the other
  std::vector<Place> places;
  struct Bad {
    std::uint64_t number;
    std::string reason;
  };
  std::vector<Bad> bad;
  // Places without a name that fits (counted where they are finally skipped).
  struct Unnamed {
    std::uint64_t number;
    RowOutcome outcome;
  };
  std::vector<Unnamed> unnamed;
};

void CountProblem(RowOutcome::Problem problem, Counts& counts) {
  switch (problem) {
    case RowOutcome::Problem::kColumns:
      ++counts.columns;
      break;
    case RowOutcome::Problem::kUtf8:
      ++counts.utf8;
      break;
    case RowOutcome::Problem::kCoordinates:
      ++counts.coordinates;
      break;
    case RowOutcome::Problem::kGeonameid:
      ++counts.geonameid;
      break;
    case RowOutcome::Problem::kPopulation:
    case RowOutcome::Problem::kNone:
      ++counts.population;
      break;
  }
}

// Sorts the rows of one batch into lines, bad rows and places without a usable name. It reports
// nothing itself: the result carries the row numbers, and RunGeonames writes the messages.
BatchResult ConvertBatch(const RowBatch& batch, RowConverter& converter) {
  BatchResult result;
  Counts& counts = result.counts;
  for (const RowBatch::Row& row : batch.rows) {
    ++counts.read;
    // An over-long row is counted as read and as bad, but its text is never handed to the
    // converter.
    if (row.too_long) {
      result.bad.push_back({row.number, "over 1 MiB, not a row of a GeoNames dump"});
      ++counts.over_long;
      continue;
    }
    RowOutcome outcome = converter.Convert(batch.Text(row));
    switch (outcome.kind) {
      case RowOutcome::Kind::kBadRow:
        result.bad.push_back({row.number, std::move(outcome.reason)});
        CountProblem(outcome.problem, counts);
        break;
      case RowOutcome::Kind::kFilteredOut:
        ++counts.filtered;
        break;
      case RowOutcome::Kind::kNoName:
      case RowOutcome::Kind::kLineTooLong:
        result.unnamed.push_back({row.number, std::move(outcome)});
        break;
      case RowOutcome::Kind::kPlace:
        if (outcome.transliterated) ++counts.transliterated;
        if (outcome.from_ascii_name) ++counts.from_ascii;
        // The offset is the size before the line is appended, so this has to come before the
        // append: after a first line of 60 bytes the second place gets offset 60.
        result.places.push_back({result.place_bytes.size(), outcome.line.size(),
                                 outcome.name_length, outcome.geonameid});
        result.place_bytes += outcome.line;
        break;
    }
  }
  return result;
}

// A place skipped, for its report.
struct Skipped {
  std::string input;
  std::uint64_t number;
  std::string geonameid;
  std::string name;
  RowOutcome::Kind kind;
};

}  // namespace

// Checks the format before the filters, so a row with bad columns, UTF-8, coordinates or id is
// reported even if its country would have been left out. The population is the exception: it is
// read only when a minimum is set and the country and class filters have let the row pass.
RowOutcome RowConverter::Convert(std::string_view row) {
  std::size_t columns = 0;
  const std::optional<GeonamesRow> fields = SplitGeonamesRow(row, columns);
  if (!fields) {
    return BadRow(RowOutcome::Problem::kColumns,
                  Counted(columns, "tab-separated column") + ", not 19");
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
  if (read_ids_) {
    const std::optional<std::uint32_t> id = ParseGeonameid(fields->geonameid);
    if (!id) {
      return BadRow(RowOutcome::Problem::kGeonameid,
                    "geonameid " + Quoted(fields->geonameid) + " is not a whole number");
    }
    outcome.geonameid = *id;
  }
  // Set once for the filter returns below; a row that passes them all gets its final kind further
  // down.
  outcome.kind = RowOutcome::Kind::kFilteredOut;
  if (!filter_.countries.empty() && std::find(filter_.countries.begin(), filter_.countries.end(),
                                              fields->country_code) == filter_.countries.end()) {
    return outcome;
  }
  // The size test comes first because an empty column has no first letter to look up. A class that
  // is not exactly one letter matches no filter.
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
    // The minimum itself is kept: with 1000 asked for, a place of 1000 stays and one of 999 goes.
    if (*population < *filter_.min_population) return outcome;
  }

  // The asciiname is tried only when the name has no form in code page 437. A name that converts
  // but is too long for its line does not fall back to it.
  std::optional<Cp437Text> name = cp437_.PlaceName(fields->name);
  if (!name) {
    name = cp437_.PlaceName(fields->ascii_name);
    outcome.from_ascii_name = name.has_value();
  }
  // Fills in what a skipped place needs later. The dump's texts are copied into strings, because
  // the fields are views into the row; the coordinates are formatted only where ids are read, as
  // only then can a table name still use them.
  const auto skipped = [&](RowOutcome::Kind kind) {
    outcome.kind = kind;
    outcome.geonameid_text = fields->geonameid;
    outcome.dump_name = fields->name;
    if (read_ids_) outcome.coordinates = FormatCoordinates(*latitude, *longitude);
    return outcome;
  };
  if (!name) return skipped(RowOutcome::Kind::kNoName);
  std::optional<std::string> line = FormatPlaceLine(name->bytes, *latitude, *longitude);
  if (!line) return skipped(RowOutcome::Kind::kLineTooLong);
  // A name from asciiname is not also counted as transliterated, so the two summary rows do not
  // overlap.
  outcome.transliterated = name->transliterated && !outcome.from_ascii_name;
  outcome.kind = RowOutcome::Kind::kPlace;
  outcome.line = std::move(*line);
  // Counted in bytes of code page 437, not of the dump's UTF-8, so that it can cut the name off
  // the finished line.
  outcome.name_length = name->bytes.size();
  return outcome;
}

// Without a language each converted line goes straight into the sorted set. With one, places first
// wait by id, the table picks names for them, and only then are their lines built. The output is
// committed as the last step on the file, so a Failure thrown earlier leaves without a commit.
void RunGeonames(const GeonamesJob& job, std::FILE* log) {
  AtomicOutput output(job.output);
  PlaceSet places;
  // With names from the table, the places wait here, by id, until the table is read.
  NamedPlaces waiting;
  const bool by_id = job.names.has_value();
  BadLineLog bad(log);
  SkippedPlaceLog skipped_log(log);
  std::vector<Skipped> unnamed;  // by_id: the places without a name of their own
  Counts counts;
  std::uint64_t repeated = 0;

  // The one point where a skipped place is counted and reported, used while the dump is read and
  // again after the table, so each place is counted once, when its fate is settled.
  const auto skip = [&](std::string_view input, std::uint64_t number, std::string_view id,
                        std::string_view name, RowOutcome::Kind kind) {
    const bool no_name = kind == RowOutcome::Kind::kNoName;
    ++(no_name ? counts.no_name : counts.too_long);
    skipped_log.Report(input, number, id, name, no_name ? kNoNameReason : kTooLongReason);
  };

  for (const std::string& input : job.inputs) {
    LineReader reader(input, kMaxRowBytes);
    ConvertInBatches(
        reader,
        [&job, by_id](const RowBatch& batch) {
          // Each batch gets a converter of its own, so this step writes to nothing shared; the
          // sets, logs and totals are touched only in the callback below.
          RowConverter converter(job.filter, by_id);
          return ConvertBatch(batch, converter);
        },
        [&](BatchResult result) {
          for (const auto& b : result.bad) bad.Report(reader.name(), b.number, b.reason);
          for (const auto& p : result.places) {
            const std::string_view line =
                std::string_view(result.place_bytes).substr(p.offset, p.length);
            // For waiting places the line is taken apart again: the first name_length bytes are
            // the name and the last kCoordinatesBytes the coordinates. The padding between is
            // dropped, as another name may need a different one.
            const bool added = by_id ? waiting.Add(p.geonameid, line.substr(0, p.name_length),
                                                   line.substr(line.size() - kCoordinatesBytes), 0)
                                     : places.Insert(line, p.name_length);
            if (!added) ++repeated;
          }
          for (auto& u : result.unnamed) {
            if (!by_id) {
              skip(reader.name(), u.number, u.outcome.geonameid_text, u.outcome.dump_name,
                   u.outcome.kind);
              continue;
            }
            // A name from the table may still fit: the place waits with the others.
            if (waiting.Add(u.outcome.geonameid, "", u.outcome.coordinates,
                            static_cast<std::uint32_t>(unnamed.size()))) {
              unnamed.push_back({reader.name(), u.number, std::move(u.outcome.geonameid_text),
                                 std::move(u.outcome.dump_name), u.outcome.kind});
            } else {
              ++repeated;
            }
          }
          counts += result.counts;
        });
    // An input without a single byte ends the whole run, even if other inputs gave places.
    if (reader.bytes_read() == 0) throw Failure(reader.name() + ": empty input");
  }

  BadLineLog bad_names(log);
  AlternateNameCounts names;
  std::uint64_t renamed = 0, own_kept = 0;
  if (by_id) {
    // The table comes after the dump: then only the names of the places kept are held,
    // never the names of every place in the table.
    if (waiting.size() > 0) {
      names =
          ReadAlternateNames(job.names->alternate_names, job.names->language, waiting, bad_names);
    }
    std::string line;
    // Builds the line in one reused buffer and tells whether it was new. Two places with different
    // ids can still share a name and the same rounded minutes; their second line counts as
    // repeated.
    const auto insert = [&](std::string_view name, std::string_view coordinates) {
      line.clear();
      AppendPlaceLine(line, name, coordinates);
      const bool added = places.Insert(line, name.size());
      if (!added) ++repeated;
      return added;
    };
    waiting.TakeAll([&](const NamedPlaces::Place& place) {
      // Neither the table nor the dump gave a name that fits, so the place is skipped for good,
      // with the reason found when its row was converted. Only in this case is the note a valid
      // index.
      if (place.chosen.empty() && place.own_name.empty()) {
        const Skipped& s = unnamed[place.note];
        skip(s.input, s.number, s.geonameid, s.name, s.kind);
        return;
      }
      if (place.chosen.empty()) {
        insert(place.own_name, place.coordinates);
        return;
      }
      // Counts places, not lines: it goes up even when the line turns out to be a repeat.
      ++renamed;
      insert(place.chosen, place.coordinates);
      // The insert stands last so that it runs only when the own name is wanted, present and
      // different from the chosen one. own_kept then counts just the lines that were new.
      if (job.names->keep_names && !place.own_name.empty() && place.own_name != place.chosen &&
          insert(place.own_name, place.coordinates)) {
        ++own_kept;
      }
    });
  }
  // Has to follow the table step, which may still skip places.
  skipped_log.Finish();

  const std::uint64_t kept = places.size();
  const auto summary = [&] {
    std::vector<SummaryRow> rows = {
        {"lines read", counts.read, 0},
        {"bad lines, skipped", bad.count(), 1},
        {"not 19 tab-separated columns", counts.columns + counts.over_long, 2},
        {"invalid UTF-8", counts.utf8, 2},
        {"latitude or longitude not a number in range", counts.coordinates, 2},
        {"population not a whole number", counts.population, 2},
        {"left out by the filters", counts.filtered, 1},
        {"no name in code page 437, skipped", counts.no_name, 1},
        {"line over 74 bytes, skipped", counts.too_long, 1},
        {"repeated lines, written once", repeated, 1},
        {"names transliterated", counts.transliterated, 1},
        {"names taken from asciiname", counts.from_ascii, 1},
    };
    if (by_id) {
      const std::string& language = job.names->language;
      // Position 6 is right after the population row, which puts this one last among the kinds of
      // bad line. Rows added or removed above that point shift it.
      rows.insert(rows.begin() + 6, {"geonameid not a whole number", counts.geonameid, 2});
      rows.push_back({"alternate names read", names.read, 0});
      rows.push_back({"bad lines, skipped", bad_names.count(), 1});
      rows.push_back({"names in " + language + " of the places kept", names.in_language, 1});
      rows.push_back({"colloquial or historic, not taken", names.not_taken, 2});
      rows.push_back({"no form in code page 437 or over 55 bytes, not taken", names.unfit, 2});
      rows.push_back({"places named in " + language, renamed, 0});
      if (job.names->keep_names) {
        rows.push_back({"their own names kept beside, as lines of their own", own_kept, 1});
      }
    }
    rows.push_back({"lines written", kept, 0});
    WriteSummary(log, rows);
  };
  // The summary is printed before the throw, so the log still shows where the rows went: filtered,
  // bad or skipped.
  if (kept == 0) {
    summary();
    throw Failure("no place to write; " + output.name() + " is left as it was");
  }
  places.ForEachSorted([&output](std::string_view text) {
    output.Write(text);
    output.Write(format::kLineEnd);
  });
  // Commits before the reports, so the log names the file as written only after the commit has
  // returned.
  output.Commit();
  summary();
  ReportWritten(log, output.name(), kept, output.bytes_written());
}

}  // namespace mirelka::gazetteer
