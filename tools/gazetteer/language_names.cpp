// Alternate-names rows checked and converted on worker threads, offered in table order.
#include "tools/gazetteer/language_names.hpp"

#include <optional>
#include <vector>

#include "tools/gazetteer/alternate_name_row.hpp"
#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/line_reader.hpp"
#include "tools/gazetteer/row_batches.hpp"
#include "tools/gazetteer/transliteration.hpp"

namespace mirelka::gazetteer {

namespace {

// A table row is a few dozen bytes; a name is at most 400 characters.
constexpr std::size_t kMaxRowBytes = std::size_t{1} << 16;

struct NamesResult {
  AlternateNameCounts counts;
  struct Bad {
    std::uint64_t number;
    std::string reason;
  };
  std::vector<Bad> bad;
  struct Name {
    std::uint32_t geonameid;
    int rank;
    std::size_t offset;
    std::size_t length;
  };
  std::string name_bytes;  // the names offered, code page 437, one after the other
  std::vector<Name> names;
};

NamesResult ConvertNames(const RowBatch& batch, std::string_view language,
                         const NamedPlaces& places) {
  NamesResult result;
  AlternateNameCounts& counts = result.counts;
  Cp437Converter cp437;
  std::string reason;
  for (const RowBatch::Row& row : batch.rows) {
    ++counts.read;
    if (row.too_long) {
      result.bad.push_back({row.number, "over 64 KiB, not a row of the alternate names"});
      continue;
    }
    const std::string_view text = batch.Text(row);
    const std::optional<AlternateNameRow> fields = SplitAlternateNameRow(text, reason);
    if (!fields) {
      result.bad.push_back({row.number, reason});
      continue;
    }
    if (!IsValidUtf8(text)) {
      result.bad.push_back({row.number, "invalid UTF-8"});
      continue;
    }
    if (!IsLanguage(fields->language, language) || !places.Contains(fields->geonameid)) continue;
    ++counts.in_language;
    const std::optional<int> rank = NameRank(*fields);
    if (!rank) {
      ++counts.not_taken;
      continue;
    }
    const std::optional<Cp437Text> name = cp437.PlaceName(fields->name);
    if (!name || name->bytes.size() > kMaxNameBytes) {
      ++counts.unfit;
      continue;
    }
    result.names.push_back(
        {fields->geonameid, *rank, result.name_bytes.size(), name->bytes.size()});
    result.name_bytes += name->bytes;
  }
  counts.bad = result.bad.size();
  return result;
}

}  // namespace

AlternateNameCounts ReadAlternateNames(const std::string& path, std::string_view language,
                                       NamedPlaces& places, BadLineLog& bad) {
  LineReader reader(path, kMaxRowBytes);
  AlternateNameCounts counts;
  ConvertInBatches(
      reader,
      [language, &places](const RowBatch& batch) { return ConvertNames(batch, language, places); },
      [&](NamesResult result) {
        for (const auto& b : result.bad) bad.Report(reader.name(), b.number, b.reason);
        for (const auto& n : result.names) {
          places.Offer(n.geonameid, n.rank,
                       std::string_view(result.name_bytes).substr(n.offset, n.length));
        }
        counts.read += result.counts.read;
        counts.bad += result.counts.bad;
        counts.in_language += result.counts.in_language;
        counts.not_taken += result.counts.not_taken;
        counts.unfit += result.counts.unfit;
      });
  if (reader.bytes_read() == 0) throw Failure(reader.name() + ": empty input");
  return counts;
}

}  // namespace mirelka::gazetteer
