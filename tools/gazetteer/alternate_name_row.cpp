// Splitting an alternate-names row, its flags, language codes, and the rank of a name.
#include "tools/gazetteer/alternate_name_row.hpp"

#include <array>
#include <charconv>
#include <cstring>

#include "tools/gazetteer/conversion_report.hpp"
#include "tools/gazetteer/message_text.hpp"

namespace mirelka::gazetteer {

namespace {

// GeoNames' codes in the isolanguage column that name no language.
constexpr std::string_view kPseudoCodes[] = {"post", "link", "iata", "icao",   "faac",
                                             "abbr", "wkdt", "unlc", "fr_1793"};

char Small(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Small(a[i]) != Small(b[i])) return false;
  }
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1" is set; empty (as GeoNames writes an unset flag) or "0" is not.
std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "1") return true;
  if (text.empty() || text == "0") return false;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> ParseGeonameid(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<AlternateNameRow> SplitAlternateNameRow(std::string_view row, std::string& reason) {
  std::array<std::string_view, kAlternateNameColumns> field;
  std::size_t columns = 0;
  const char* p = row.data();
  const char* const end = p + row.size();
  for (;;) {
    const auto* tab =
        static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
    const char* stop = tab != nullptr ? tab : end;
    if (columns < kAlternateNameColumns)
      field[columns] = std::string_view(p, static_cast<std::size_t>(stop - p));
    ++columns;
    if (tab == nullptr) break;
    p = tab + 1;
  }
  if (columns != kAlternateNameColumns && columns != kOldAlternateNameColumns) {
    reason = Counted(columns, "tab-separated column") + ", not 10";
    return std::nullopt;
  }
  AlternateNameRow out;
  const std::optional<std::uint32_t> id = ParseGeonameid(field[1]);
  if (!id) {
    reason = "geonameid is not a whole number";
    return std::nullopt;
  }
  out.geonameid = *id;
  out.language = field[2];
  out.name = field[3];
  static constexpr const char* kFlagNames[] = {"isPreferredName", "isShortName", "isColloquial",
                                               "isHistoric"};
  bool* const flags[] = {&out.preferred, &out.short_name, &out.colloquial, &out.historic};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::optional<bool> flag = ParseFlag(field[4 + i]);
    if (!flag) {
      reason = std::string(kFlagNames[i]) + " is not 1, 0 or empty";
      return std::nullopt;
    }
    *flags[i] = *flag;
  }
  return out;
}

std::optional<std::string> LanguageCodeProblem(std::string_view code) {
  for (const std::string_view pseudo : kPseudoCodes) {
    if (SameIgnoringCase(code, pseudo)) {
      return "--language " + std::string(code) +
             ": GeoNames' code for what is not a name (post, link, iata, icao, faac, abbr, "
             "wkdt, unlc, fr_1793), not a language";
    }
  }
  std::size_t letters = 0;
  while (letters < code.size() && IsLetter(code[letters])) ++letters;
  bool fine = letters >= 2 && letters <= 3;
  // Variants: a hyphen (or an underscore) and letters or digits, as in zh-CN or zh-Hant.
  for (std::size_t i = letters; fine && i < code.size();) {
    if (code[i] != '-' && code[i] != '_') {
      fine = false;
      break;
    }
    std::size_t j = i + 1;
    while (j < code.size() && (IsLetter(code[j]) || IsDigit(code[j]))) ++j;
    fine = j > i + 1 && j - i <= 9;
    i = j;
  }
  if (fine) return std::nullopt;
  return "--language takes a language code as GeoNames writes them (de, en, gsw, zh-CN), not '" +
         Shown(code) + "'";
}

bool IsLanguage(std::string_view isolanguage, std::string_view wanted) {
  return SameIgnoringCase(isolanguage, wanted);
}

std::optional<int> NameRank(const AlternateNameRow& row) {
  if (row.colloquial || row.historic) return std::nullopt;
  return (row.preferred ? 0 : 2) + (row.short_name ? 1 : 0);
}

}  // namespace mirelka::gazetteer
