// The program's main sequence: search text, listing pages, summary line, last key.
#include "lookup/flow.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "console/program_exit.hpp"
#include "failure/catalogue.hpp"
#include "lookup/prompt.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/screens.hpp"
#include "lookup/window.hpp"

namespace mirelka::lookup {

namespace {

// A page holds 19 listing rows: the row counter starts at 2 and the page is full above 20.
constexpr std::int16_t kPageStartRow = 2;
constexpr std::int16_t kLastListRow = 20;

// Counters are 16-bit and every increment is checked: going past 32767 is failure 6.
void Increment(std::int16_t& counter, failure::Position position) {
  if (counter == std::numeric_limits<std::int16_t>::max()) {
    failure::RaiseFailure(failure::kOverflow, position);
  }
  ++counter;
}

// Scans the gazetteer once from its first line to its end and lists every matching line
// in pages of 19; returns the number of matches. The file is closed on return.
std::int16_t ListMatches(console::Console& console, const std::string& search_text,
                         const scan::GazetteerOpener& open_gazetteer) {
  std::int16_t match_count = 0;
  std::int16_t list_row = kPageStartRow;
  // Opening and the first read may take a while (a slow disk, a pipe): show the listing
  // screen first.
  console.Present();
  const std::unique_ptr<scan::ByteSource> file = open_gazetteer();
  const scan::Matcher matcher(search_text);
  const std::unique_ptr<scan::GazetteerReader> reader =
      scan::MakeGazetteerReader(*file, matcher, scan::ScanOptionsFromEnvironment());
  // A long stretch without a match is a pause too: let the screen show meanwhile.
  reader->SetBlockHook([&console] { console.PresentIfDue(); });

  while (!reader->AtEnd()) {
    std::string_view line;
    if (list_row > kLastListRow) {
      // The page change comes after a further line has been read and before that line is
      // judged, so a file that ends right after a full page gets no page-full prompt, and
      // the line read here may become the first row of the new page.
      line = reader->ReadLine();
      PageFullPrompt(console);
      DrawNewPage(console);
      list_row = kPageStartRow;
      if (!matcher.Matches(line)) continue;
    } else {
      const std::optional<std::string_view> match = reader->NextMatch(matcher);
      if (!match) break;
      line = *match;
    }
    Increment(match_count, failure::site::kMatchCount);
    ListLine(console, line);
    Increment(list_row, failure::site::kListRow);
  }
  return match_count;
}

}  // namespace

void RunLookup(console::Console& console, const std::string& command_line_text,
               const scan::GazetteerOpener& open_gazetteer) {
  WindowStack windows;
  windows.ResetWindows();

  // The command line's text is folded here; typed text stays as typed (the match folds
  // both sides anyway).
  std::string search_text = scan::FoldCase(command_line_text);
  if (search_text.empty()) search_text = AskSearchText(console, windows);

  // Nothing typed at the prompt: no search, the file is never opened, zero matches.
  std::int16_t match_count = 0;
  if (!search_text.empty()) {
    DrawFirstPage(console);
    match_count = ListMatches(console, search_text, open_gazetteer);
  }
  SummaryLine(console, match_count);
  console::EndProgram();
}

}  // namespace mirelka::lookup
