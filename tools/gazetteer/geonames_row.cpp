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

// Read digit by digit rather than by from_chars, which not every standard library has
// for double. The digits, as a whole number m, and the places after the point, k, give
// m / 10^k; while m has at most 15 digits and k is at most 22, both are doubles exactly
// and the one division rounds correctly, so the value is the nearest double, as from_chars
// would give. GeoNames writes far fewer digits; longer numbers keep their first 19
// significant digits and are then within a few units of the last place, far below the
// whole minutes they end up in.
std::optional<double> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::uint64_t mantissa = 0;
  int significant = 0;
  int scale = 0;  // the value is mantissa * 10^scale
  const auto digits = [&](bool after_point) {
    const std::size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (significant < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        if (mantissa != 0) ++significant;
        if (after_point) --scale;
      } else if (!after_point) {
        ++scale;
      }
    }
    return i > start;
  };
  if (!digits(false)) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits(true)) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kLargestExactPower = 22;
  auto value = static_cast<double>(mantissa);
  for (; scale > kLargestExactPower; scale -= kLargestExactPower) {
    value *= kPowersOfTen[kLargestExactPower];
  }
  for (; scale < -kLargestExactPower; scale += kLargestExactPower) {
    value /= kPowersOfTen[kLargestExactPower];
  }
  value = scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale];
  return negative ? -value : value;
}

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace mirelka::gazetteer
