// Every text the lookup shows on the screen, in code page 437 (0xFE is the small block).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/screen.hpp"
#include "format/gazetteer_format.hpp"

namespace mirelka::lookup::text {

// The texts `parts` one after the other, joined when compiling (so that a text holding the
// gazetteer's name still has its length checked below).
template <std::size_t... N>
constexpr std::array<char, (... + (N - 1))> Joined(const char (&... parts)[N]) {
  std::array<char, (... + (N - 1))> out{};
  std::size_t at = 0;
  for (const std::string_view part : {std::string_view(parts, N - 1)...}) {
    for (const char c : part) out[at++] = c;
  }
  return out;
}

inline constexpr std::string_view kTitleText =
    " MIRELKA                                                                        ";
// What the user needs to know on a terminal: any key goes on, Ctrl+\ ends at once (Ctrl+C
// is an ordinary key here).
inline constexpr auto kFooterBytes =
    Joined(" Suche im Ortsverzeichnis ", format::kGazetteerName,
           "  \xfe  Taste: weiter  \xfe  Strg+\\: Abbruch         ");
inline constexpr std::string_view kFooterText(kFooterBytes.data(), kFooterBytes.size());
inline constexpr std::string_view kPromptText = "      \xfe TASTE \xfe";

// Both bars fill their row exactly: a longer footer bar would scroll rows 1 to 24.
static_assert(kTitleText.size() == console::kColumns);
static_assert(kFooterText.size() == console::kColumns);
static_assert(kPromptText.size() == 15);

// Each listed line follows the indent; the summary is head, count, tail.
inline constexpr std::string_view kListIndent = "     ";
inline constexpr std::string_view kSummaryHead = "     \xfe";
inline constexpr std::string_view kSummaryTail = " ZUORDNUNG(EN) \xfe SUCHE BEENDET \xfe";

// The search window's label; "ORT:" stands in columns 18 to 21 of it.
inline constexpr std::string_view kSearchLabel = "        ORT: ";

// Shown by the terminal in place of the screen while its window is too small, in
// printable ASCII: "{needed}" is the smallest size that serves, "{size}" the window's.
inline constexpr std::string_view kSmallWindowText =
    "mirelka braucht ein Fenster von mindestens {needed} Zeichen (jetzt {size}). "
    "Strg+\\ beendet das Programm.";

// The failure report: "Error 53 at pgm-ctr: 4609" (the number's text brings its blank).
inline constexpr std::string_view kReportHead = "Error";
inline constexpr std::string_view kReportPosition = " at pgm-ctr: ";

}  // namespace mirelka::lookup::text
