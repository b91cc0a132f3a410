// One row of GeoNames' alternate-names table (alternateNamesV2.txt, or one country's),
// the language codes it uses, and which of a place's names in a language is taken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirelka::gazetteer {

// alternateNameId, geonameid, isolanguage, alternate name, isPreferredName, isShortName,
// isColloquial, isHistoric, from, to. The table of before 2018 lacks the last two.
inline constexpr std::size_t kAlternateNameColumns = 10;
inline constexpr std::size_t kOldAlternateNameColumns = 8;

struct AlternateNameRow {
  std::uint32_t geonameid = 0;
  std::string_view language;  // isolanguage: an ISO 639 code, a pseudo-code, or empty
  std::string_view name;
  bool preferred = false;
  bool short_name = false;
  bool colloquial = false;
  bool historic = false;
};

// Splits a row (without its line end) and reads its id and flags (each "1", or empty or
// "0"). Nothing when the row is not of the table's format; `reason` then tells why. The
// name's UTF-8 is not checked here.
std::optional<AlternateNameRow> SplitAlternateNameRow(std::string_view row, std::string& reason);

// A whole number that fits a geonameid (GeoNames' ids are far below 2^32).
std::optional<std::uint32_t> ParseGeonameid(std::string_view text);

// Why `code` cannot be the language asked for, or nothing when it can: two or three
// letters (ISO 639-1 where the language has such a code, else ISO 639-2 or -3, as
// GeoNames writes them), optionally followed by a variant (zh-CN, zh-Hant); never one of
// GeoNames' pseudo-codes for what is not a name (post, link, iata, ...).
std::optional<std::string> LanguageCodeProblem(std::string_view code);

// Whether a row's isolanguage is the language asked for: the same code, small and capital
// letters alike. "de" does not take "de-CH" or "gsw": each variant is a language of its own.
bool IsLanguage(std::string_view isolanguage, std::string_view wanted);

// Of a place's names in the language, the lowest rank is taken, the first of equal rank
// in the table's order: a preferred name, then any other; within each, the full name
// before the short one. A colloquial or historic name is never taken (nothing), not even
// when it is marked preferred: it is not what the place is called today.
std::optional<int> NameRank(const AlternateNameRow& row);

}  // namespace mirelka::gazetteer
