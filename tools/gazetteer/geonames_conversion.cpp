// GeoNames rows to gazetteer lines, and the run over all inputs.
#include "tools/gazetteer/geonames_conversion.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <thread>

#include "console/quiet_thread.hpp"
#include "format/gazetteer_format.hpp"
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

// Rows are converted by worker threads in batches, and the batches' results are taken in
// the order of the input, so that reports, counts and the file are as from one thread.
constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

struct RowBatch {
  std::string input_name;
  struct Row {
    std::size_t offset;
    std::size_t length;
    std::uint64_t number;
    bool too_long;
  };
  std::string bytes;  // the rows, one after the other
  std::vector<Row> rows;
};

struct Counts {
  std::uint64_t read = 0;
  std::uint64_t filtered = 0;
  std::uint64_t no_name = 0;
  std::uint64_t too_long = 0;
  std::uint64_t transliterated = 0;
  std::uint64_t from_ascii = 0;
  std::uint64_t over_long = 0;
  std::uint64_t columns = 0;
  std::uint64_t utf8 = 0;
  std::uint64_t coordinates = 0;
  std::uint64_t population = 0;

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
    return *this;
  }
};

struct BatchResult {
  std::string input_name;
  Counts counts;
  struct Place {
    std::size_t offset;
    std::size_t length;
    std::size_t name_length;
  };
  std::string place_bytes;  // the place lines, one after the other
  std::vector<Place> places;
  struct Bad {
    std::uint64_t number;
    std::string reason;
  };
  std::vector<Bad> bad;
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
    case RowOutcome::Problem::kPopulation:
    case RowOutcome::Problem::kNone:
      ++counts.population;
      break;
  }
}

BatchResult ConvertBatch(const RowBatch& batch, RowConverter& converter) {
  BatchResult result;
  result.input_name = batch.input_name;
  Counts& counts = result.counts;
  for (const RowBatch::Row& row : batch.rows) {
    ++counts.read;
    if (row.too_long) {
      result.bad.push_back({row.number, "over 1 MiB, not a row of a GeoNames dump"});
      ++counts.over_long;
      continue;
    }
    RowOutcome outcome =
        converter.Convert(std::string_view(batch.bytes).substr(row.offset, row.length));
    switch (outcome.kind) {
      case RowOutcome::Kind::kBadRow:
        result.bad.push_back({row.number, std::move(outcome.reason)});
        CountProblem(outcome.problem, counts);
        break;
      case RowOutcome::Kind::kFilteredOut:
        ++counts.filtered;
        break;
      case RowOutcome::Kind::kNoName:
        ++counts.no_name;
        break;
      case RowOutcome::Kind::kLineTooLong:
        ++counts.too_long;
        break;
      case RowOutcome::Kind::kPlace:
        if (outcome.transliterated) ++counts.transliterated;
        if (outcome.from_ascii_name) ++counts.from_ascii;
        result.places.push_back(
            {result.place_bytes.size(), outcome.line.size(), outcome.name_length});
        result.place_bytes += outcome.line;
        break;
    }
  }
  return result;
}

// Enough workers to keep the reading thread busy; more gain nothing.
unsigned WorkerCount() {
  const unsigned cpus = std::thread::hardware_concurrency();
  return std::clamp(cpus, 1u, 8u);
}

// Starts a batch's conversion on a thread of its own. The thread blocks the asynchronous
// signals: handlers run on the main thread only, which alone holds the unfinished output.
// The future's destructor waits for the thread, so no batch outlives the filter it reads.
std::future<BatchResult> StartBatch(RowBatch batch, const GeonamesFilter& filter) {
  return console::StartQuietly([&batch, &filter] {
    return std::async(std::launch::async, [batch = std::move(batch), &filter] {
      RowConverter converter(filter);
      return ConvertBatch(batch, converter);
    });
  });
}

}  // namespace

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
  PlaceSet places;
  BadLineLog bad(log);
  Counts counts;
  std::uint64_t repeated = 0;

  const auto merge = [&](BatchResult result) {
    for (const auto& b : result.bad) bad.Report(result.input_name, b.number, b.reason);
    for (const auto& p : result.places) {
      const std::string_view line = std::string_view(result.place_bytes).substr(p.offset, p.length);
      if (!places.Insert(line, p.name_length)) ++repeated;
    }
    counts += result.counts;
  };
  const std::size_t window = 2 * std::size_t{WorkerCount()};
  // Batches in flight, oldest first. On an error, destroying them waits for their workers,
  // so no thread outlives the run.
  std::deque<std::future<BatchResult>> running;
  for (const std::string& input : job.inputs) {
    LineReader reader(input, kMaxRowBytes);
    RowBatch batch;
    const auto submit = [&] {
      if (batch.rows.empty()) return;
      batch.input_name = reader.name();
      if (running.size() >= window) {
        merge(running.front().get());
        running.pop_front();
      }
      running.push_back(StartBatch(std::move(batch), job.filter));
      batch = RowBatch();
    };
    InputLine line;
    while (reader.Next(line)) {
      batch.rows.push_back({batch.bytes.size(), line.text.size(), line.number, line.too_long});
      batch.bytes += line.text;
      if (batch.rows.size() == kBatchRows || batch.bytes.size() >= kBatchBytes) submit();
    }
    submit();
    if (reader.bytes_read() == 0) throw Failure(reader.name() + ": empty input");
  }
  for (; !running.empty(); running.pop_front()) merge(running.front().get());

  const std::uint64_t kept = places.size();
  const auto summary = [&] {
    WriteSummary(log, {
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
                          {"lines written", kept, 0},
                      });
  };
  if (kept == 0) {
    summary();
    throw Failure("no place to write; " + job.output + " is left as it was");
  }
  places.ForEachSorted([&output](std::string_view text) {
    output.Write(text);
    output.Write(format::kLineEnd);
  });
  output.Commit();
  summary();
  ReportWritten(log, job.output, kept, output.bytes_written());
}

}  // namespace mirelka::gazetteer
