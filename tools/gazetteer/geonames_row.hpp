// One row of a GeoNames dump: 19 tab-separated columns, and the numbers in them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mirelka::gazetteer {

inline constexpr std::size_t kGeonamesColumns = 19;

// The columns this program reads, by position.
struct GeonamesRow {
  std::string_view geonameid;
  std::string_view name;
  std::string_view ascii_name;
  std::string_view latitude;
  std::string_view longitude;
  std::string_view feature_class;
  std::string_view country_code;
  std::string_view population;
};

// Splits a row (without its line end). Nothing when it does not have exactly 19 columns;
// `columns` then tells how many it has.
std::optional<GeonamesRow> SplitGeonamesRow(std::string_view row, std::size_t& columns);

// A decimal number as the dump writes it: an optional sign, digits, optionally a point
// and more digits. No blanks, exponents, "inf" or "nan".
std::optional<double> ParseDecimal(std::string_view text);
// A whole number of digits only.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text);

}  // namespace mirelka::gazetteer
