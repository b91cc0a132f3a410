// Drawing the listing and summary screens, the page-full prompt and their tones.
#include "lookup/screens.hpp"

#include <string>
#include <string_view>

#include "console/colours.hpp"
#include "console/number_text.hpp"
#include "lookup/screen_texts.hpp"

namespace mirelka::lookup {

namespace {

using console::colour::kBlue;
using console::colour::kLightGrey;
using console::colour::kRed;
using console::colour::kWhite;
using text::kFooterText;
using text::kListIndent;
using text::kPromptText;
using text::kSummaryHead;
using text::kSummaryTail;
using text::kTitleText;

constexpr int kPageToneHz = 200;
constexpr double kPageToneTicks = 1;
constexpr int kSummaryToneHz = 2000;
constexpr double kSummaryToneTicks = 2;

void WriteBar(console::Console& console, std::string_view bar) {
  console.SetColours(kWhite, kRed);
  console.WriteText(bar);
}

}  // namespace

void ClearToGround(console::Console& console) {
  console.ClearScreen();
  console.SetColours(kRed, kLightGrey);
  console.ClearScreen();
}

void DrawTitleBar(console::Console& console) { WriteBar(console, kTitleBar); }

void DrawFirstPage(console::Console& console) {
  ClearToGround(console);
  DrawTitleBar(console);
  console.MoveCursor(25, 1);
  WriteBar(console, kFooterBar);
  // Row 2 stays empty; the first listing row goes to row 3.
  console.MoveCursor(2, 1);
  console.EndLine();
}

void ListLine(console::Console& console, std::string_view line) {
  console.SetColours(kRed, kLightGrey);
  // One text, so that the fit rule sees the whole row. A line of up to 8174 bytes with
  // its indent is shown whole: the listing row is only ever written, never kept.
  std::string row;
  row.reserve(kListIndent.size() + line.size());
  row.append(kListIndent).append(line);
  console.WriteText(row);
  console.EndLine();
}

void PageFullPrompt(console::Console& console) {
  console.PlayTone(kPageToneHz, kPageToneTicks);
  // In the colours of the last listing row.
  console.EndLine();
  console.WriteText(kPageFullPrompt);
  console.EndLine();
  console.ReadKey();
}

void DrawNewPage(console::Console& console) {
  console.ClearScreen();
  console.MoveCursor(25, 1);
  WriteBar(console, kFooterBar);
  console.MoveCursor(1, 1);
  DrawTitleBar(console);
  console.MoveCursor(3, 1);
}

void SummaryLine(console::Console& console, std::int16_t match_count) {
  console.PlayTone(kSummaryToneHz, kSummaryToneTicks);
  console.SetColours(kBlue, kLightGrey);
  console.EndLine();
  std::string text{kSummaryHead};
  text += console::NumberText(match_count);
  text += kSummaryTail;
  console.WriteText(text);
  console.EndLine();
  console.ReadKey();
}

}  // namespace mirelka::lookup
