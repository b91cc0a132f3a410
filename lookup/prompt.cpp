// The search-text prompt: title bar, framed window with "ORT:", a line of typing.
#include "lookup/prompt.hpp"

#include <cstdint>
#include <string_view>

#include "console/colours.hpp"
#include "lookup/line_editor.hpp"
#include "lookup/screen_texts.hpp"
#include "lookup/screens.hpp"

namespace mirelka::lookup {

namespace {

using console::colour::kLightGrey;
using console::colour::kRed;
using console::colour::kWhite;
using console::colour::kYellow;

// The prompt window: rows 2 to 4, columns 6 to 75, bright white on light grey, a single
// frame and a shadow to the right and below.
constexpr int kWindowTop = 2;
constexpr int kWindowLeft = 6;
constexpr int kWindowHeight = 3;
constexpr int kWindowWidth = 70;
constexpr int kWindowAttribute = console::ColoursToAttribute(kWhite, kLightGrey);
constexpr int kFrameStyle = 1;
constexpr int kShadowSide = 2;

// "ORT:" stands in columns 18 to 21; typing starts two columns after it.
constexpr int kLabelRow = 3;
constexpr int kLabelColumn = 10;
constexpr std::uint8_t kLabelAttribute = console::ColoursToAttribute(kRed, kLightGrey);
constexpr int kInputRow = 3;
constexpr int kInputColumn = 23;

}  // namespace

std::string AskSearchText(console::Console& console, WindowStack& windows) {
  ClearToGround(console);
  DrawTitleBar(console);

  windows.OpenWindow(console.screen(), kWindowTop, kWindowLeft, kWindowHeight, kWindowWidth,
                     kWindowAttribute, kFrameStyle, kShadowSide);
  WriteAt(console.screen(), kLabelRow, kLabelColumn, text::kSearchLabel, kLabelAttribute);
  console.MoveCursor(kInputRow, kInputColumn);
  console.SetColours(kYellow, kLightGrey);

  // A break while typing ends the program here, with the window left on the screen.
  std::string text = TakeField(EditLine(console));

  windows.CloseWindow(console.screen());
  // Cleared in yellow on light grey first, as the colours stand after typing.
  ClearToGround(console);
  return text;
}

}  // namespace mirelka::lookup
