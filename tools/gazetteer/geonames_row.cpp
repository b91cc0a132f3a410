// Splitting a GeoNames row and reading its numbers.
#include "tools/gazetteer/geonames_row.hpp"

#include <charconv>
#include <cstring>

namespace mirelka::gazetteer {

std::optional<GeonamesRow> SplitGeonamesRow(std::string_view row, std::size_t& columns) {
  std::array<std::string_view, kGeonamesColumns> field;
  const char* p = row.data();
  const char* const end = p + row.size();
  columns = 0;
  for (;;) {
    const auto* tab =
        static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
    const char* stop = tab != nullptr ? tab : end;
    if (columns < kGeonamesColumns)
      field[columns] = std::string_view(p, static_cast<std::size_t>(stop - p));
    ++columns;
    if (tab == nullptr) break;
    p = tab + 1;
  }
  if (columns != kGeonamesColumns) return std::nullopt;
  return GeonamesRow{.geonameid = field[0],
                     .name = field[1],
                     .ascii_name = field[2],
                     .latitude = field[4],
                     .longitude = field[5],
                     .feature_class = field[6],
                     .country_code = field[8],
                     .population = field[14]};
}

std::optional<double> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const auto digits = [&text, &i] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > start;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars takes no '+'; the digits are already checked.
  const std::size_t from = text[0] == '+' ? 1 : 0;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + from, text.data() + text.size(), value,
                                         std::chars_format::fixed);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace mirelka::gazetteer
