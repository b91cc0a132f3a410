// A gazetteer-like text for benchmarks: place names in code page 437 with their
// coordinates, one per line, CR+LF line ends. One rare place stands every so many lines,
// so a search for it matches few lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace mirelka::bench {

// The rare place's name and a search text that finds it in any case.
inline constexpr std::string_view kRarePlace =
    "Quakenbr\x81"
    "ck";
inline constexpr std::string_view kRareSearch = "quakenbr";

class GazetteerMaker {
 public:
  explicit GazetteerMaker(std::size_t rare_every = 2'000'000) : rare_every_(rare_every) {}

  // Appends one line with its line end.
  void AppendLine(std::string& out) {
    ++lines_;
    if (rare_every_ != 0 && lines_ % rare_every_ == 0) {
      out += kRarePlace;
    } else {
      static constexpr std::string_view kPrefixes[] = {"",
                                                       "",
                                                       "",
                                                       "",
                                                       "Bad ",
                                                       "Neu",
                                                       "Alt",
                                                       "Ober",
                                                       "Unter",
                                                       "Gro\xE1"
                                                       " ",
                                                       "Klein "};
      static constexpr std::string_view kStems[] = {"Ham",
                                                    "Hild",
                                                    "Wolf",
                                                    "K\x94nigs",
                                                    "M\x81hl",
                                                    "Rot",
                                                    "Stein",
                                                    "Wald",
                                                    "Eich",
                                                    "Mark",
                                                    "Sch\x94n",
                                                    "Frei",
                                                    "Wies",
                                                    "Nord",
                                                    "S\x81"
                                                    "d",
                                                    "Heide",
                                                    "Hoch",
                                                    "Gr\x81n",
                                                    "Dorn",
                                                    "Lauf",
                                                    "Rosen",
                                                    "Tann",
                                                    "Elm",
                                                    "Asch",
                                                    "Weil",
                                                    "Ried",
                                                    "Hagen",
                                                    "Linden"};
      static constexpr std::string_view kEndings[] = {"burg",
                                                      "dorf",
                                                      "hausen",
                                                      "heim",
                                                      "ingen",
                                                      "stadt",
                                                      "feld",
                                                      "bach",
                                                      "berg",
                                                      "au",
                                                      "hof",
                                                      "wald",
                                                      "brunn",
                                                      "stedt",
                                                      "rode",
                                                      "m\x81hle",
                                                      "br\x81"
                                                      "cken",
                                                      "tal"};
      static constexpr std::string_view kRegions[] = {"Bayern",
                                                      "Hessen",
                                                      "Sachsen",
                                                      "Th\x81ringen",
                                                      "Niedersachsen",
                                                      "Brandenburg",
                                                      "Baden-W\x81rttemberg",
                                                      "Rheinland-Pfalz",
                                                      "Saarland",
                                                      "Schleswig-Holstein"};
      out += Pick(kPrefixes);
      out += Pick(kStems);
      out += Pick(kEndings);
      if (Next() % 4 == 0) {
        out += " an der ";
        out += Pick(kStems);
        out += "a";
      }
      out += ", ";
      out += Pick(kRegions);
    }
    char coordinates[48];
    const std::uint32_t latitude = 4700 + Next() % 800;
    const std::uint32_t longitude = 600 + Next() % 900;
    std::snprintf(coordinates, sizeof coordinates,
                  "   %u.%02u\xF8N   %u.%02u\xF8"
                  "E\r\n",
                  latitude / 100, latitude % 100, longitude / 100, longitude % 100);
    out += coordinates;
  }

  // Whole lines until `out` holds at least `size` bytes.
  void AppendUntil(std::string& out, std::size_t size) {
    while (out.size() < size) AppendLine(out);
  }

  std::size_t rare_lines() const { return rare_every_ == 0 ? 0 : lines_ / rare_every_; }

 private:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&choices)[N]) {
    return choices[Next() % N];
  }

  std::size_t rare_every_;
  std::size_t lines_ = 0;
  std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace mirelka::bench
