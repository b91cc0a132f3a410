// Tests of the renderer in every colour mode, replayed into cells.
#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::terminal {
namespace {

using testing::ExpectedCells;
using testing::VtCell;
using testing::VtReplay;
using testing::VtScreen;

// The lookup's ground, red on light grey: plain text without colour.
constexpr std::uint8_t kGround = 0x74;

std::string Render(Renderer& renderer, const console::Screen& screen, bool cursor_visible = false) {
  std::string out;
  renderer.Render(screen, cursor_visible, out);
  return out;
}

// "" when equal, else where and how the replayed cells first differ from the expected.
std::string FirstDifference(const VtScreen& shown, const VtScreen& expected) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == expected[i]) continue;
    const auto describe = [](const VtCell& cell) {
      char text[80];
      std::snprintf(text, sizeof text, "U+%04X %X/%X%s%s", static_cast<unsigned>(cell.ch), cell.fg,
                    cell.bg, cell.bold ? " bold" : "", cell.reverse ? " reverse" : "");
      return std::string(text);
    };
    return "row " + std::to_string(i / console::kColumns + 1) + " column " +
           std::to_string(i % console::kColumns + 1) + ": shown " + describe(shown[i]) +
           ", expected " + describe(expected[i]);
  }
  return "";
}

void ExpectCleanReplay(const VtReplay& term) {
  EXPECT_TRUE(term.StrayBytes().empty()) << term.StrayBytes().front();
  EXPECT_TRUE(term.UnknownSequences().empty()) << term.UnknownSequences().front();
  EXPECT_EQ(term.Scrolls(), 0);
}

// Every byte is printable ASCII or part of an escape sequence ESC [ parameters final.
bool PrintableAsciiOrEscapes(std::string_view out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return false;
      i += 2;
      while (i < out.size() && static_cast<unsigned char>(out[i]) >= 0x20 &&
             static_cast<unsigned char>(out[i]) <= 0x3F) {
        ++i;
      }
      if (i >= out.size() || out[i] < 0x40 || out[i] > 0x7E) return false;
    } else if (b < 0x20 || b > 0x7E) {
      return false;
    }
  }
  return true;
}

// Whether the renderer counts the terminal as painted: its end then puts the shell's line
// below the 80x25 cells.
bool HasPainted(const Renderer& renderer) {
  return renderer.EndBytes(false).find("\x1b[25;1H") != std::string::npos;
}

std::size_t Count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

constexpr ColourMode kAllModes[] = {ColourMode::kExact, ColourMode::k256, ColourMode::k16,
                                    ColourMode::kNone};

const char* Name(ColourMode mode) {
  switch (mode) {
    case ColourMode::kExact:
      return "exact";
    case ColourMode::k256:
      return "256";
    case ColourMode::k16:
      return "16";
    case ColourMode::kNone:
      return "none";
  }
  return "?";
}

// A mode sends only its own kind of SGR parameters (and resets).
void ExpectOnlyTheModesSgr(const VtReplay& term, ColourMode mode) {
  const testing::SgrSeen& seen = term.SgrParameters();
  EXPECT_EQ(seen.indexed_low, 0) << Name(mode);  // the theme's 16 are never asked for by number
  if (mode != ColourMode::k16) {
    EXPECT_EQ(seen.sixteen, 0) << Name(mode);
  }
  if (mode != ColourMode::k256) {
    EXPECT_EQ(seen.indexed, 0) << Name(mode);
  }
  if (mode != ColourMode::kExact) {
    EXPECT_EQ(seen.direct, 0) << Name(mode);
  }
  if (mode != ColourMode::kNone) {
    EXPECT_EQ(seen.bold, 0) << Name(mode);
    EXPECT_EQ(seen.reverse, 0) << Name(mode);
  }
}

// A screen that has been painted once, with a renderer and a replay that agree with it.
struct Painted {
  explicit Painted(bool utf8 = true, ColourMode mode = ColourMode::k16)
      : renderer(utf8, mode, kGround) {
    screen.SetAttribute(0x74);
    screen.ClearScreen();
    term.Feed(Render(renderer, screen));
  }
  std::string Update(bool cursor_visible = false) {
    std::string out = Render(renderer, screen, cursor_visible);
    term.Feed(out);
    return out;
  }
  console::Screen screen;
  Renderer renderer;
  VtReplay term;
};

TEST(Renderer, PaintsNothingUntilTheCellsFirstChange) {
  console::Screen screen;
  Renderer renderer(true, ColourMode::k16, kGround);
  EXPECT_EQ(Render(renderer, screen), "\x1b[?25l");  // visibility starts unknown
  screen.PlaceStartCursor(25, 1);                    // scrolls blank rows: still fresh
  screen.MoveCursor(10, 10);
  EXPECT_EQ(Render(renderer, screen, true), "\x1b[?25h");
  EXPECT_EQ(Render(renderer, screen, true), "");
  EXPECT_FALSE(HasPainted(renderer));

  screen.WriteText("x");
  const std::string out = Render(renderer, screen);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << out;
  EXPECT_TRUE(HasPainted(renderer));
  VtReplay term;
  term.Feed(out);
  ExpectCleanReplay(term);
  EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen)), "");

  // Once the terminal's contents are lost, even a fresh screen is painted.
  console::Screen fresh;
  Renderer invalidated(true, ColourMode::k16, kGround);
  invalidated.Invalidate();
  VtReplay disturbed;
  disturbed.Feed("some message");
  disturbed.Feed(Render(invalidated, fresh));
  EXPECT_TRUE(HasPainted(invalidated));
  EXPECT_EQ(FirstDifference(disturbed.TopLeft(), ExpectedCells(fresh)), "");
}

TEST(Renderer, EveryCodeShowsAsItsGlyphNeverAsAControlByte) {
  for (const bool utf8 : {true, false}) {
    console::Screen screen;
    for (int code = 0; code < 256; ++code) {
      screen.At(code / console::kColumns + 1, code % console::kColumns + 1) =
          console::Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code)};
    }
    Renderer renderer(utf8, ColourMode::k16, kGround);
    VtReplay term;
    const std::string out = Render(renderer, screen);
    term.Feed(out);
    ExpectCleanReplay(term);
    EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen, utf8)), "") << utf8;
    if (!utf8) {
      EXPECT_TRUE(PrintableAsciiOrEscapes(out));
    }
  }
  // The codes a terminal would take as commands.
  const struct {
    std::uint8_t code;
    char32_t glyph;
  } cases[] = {{0x00, U' '},      {0x07, U'\u2022'}, {0x08, U'\u25D8'}, {0x0A, U'\u25D9'},
               {0x0D, U'\u266A'}, {0x1B, U'\u2190'}, {0x7F, U'\u2302'}, {0x9B, U'\u00A2'},
               {0x9D, U'\u00A5'}, {0xFF, U'\u00A0'}};
  for (const auto& c : cases) {
    console::Screen screen;
    screen.At(1, 1).ch = c.code;
    screen.At(1, 2).ch = 'z';  // so that code 0 too differs from a fresh screen
    Renderer renderer(true, ColourMode::k16, kGround);
    VtReplay term;
    term.Feed(Render(renderer, screen));
    ExpectCleanReplay(term);
    EXPECT_EQ(term.At(1, 1).ch, c.glyph) << int{c.code};
  }
}

TEST(Renderer, AttributeBecomesAFullSgrWithTheAnsiColours) {
  // PC 1 blue and 4 red trade places with ANSI, as do 3 cyan and 6 brown.
  const int fg_sgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int bg_sgr[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int attr = 0; attr < 256; ++attr) {
    console::Screen screen;
    screen.At(12, 40) = console::Cell{'A', static_cast<std::uint8_t>(attr)};
    Renderer renderer(true, ColourMode::k16, kGround);
    const std::string out = Render(renderer, screen);
    char sgr[32];
    // Bit 7 is a bright background, never blink.
    std::snprintf(sgr, sizeof sgr, "\x1b[0;%d;%dm", fg_sgr[attr & 0x0F],
                  bg_sgr[(attr >> 4) & 0x07] + ((attr & 0x80) != 0 ? 60 : 0));
    EXPECT_NE(out.find(sgr), std::string::npos) << attr;
  }
  // The program's own colour pairs, spelled out.
  const struct {
    std::uint8_t attr;
    const char* sgr;
  } pairs[] = {{0x74, "\x1b[0;31;47m"}, {0x4F, "\x1b[0;97;41m"}, {0x71, "\x1b[0;34;47m"},
               {0x7E, "\x1b[0;93;47m"}, {0x07, "\x1b[0;37;40m"}, {0x80, "\x1b[0;30;100m"}};
  for (const auto& p : pairs) {
    console::Screen screen;
    screen.SetAttribute(p.attr);
    screen.ClearScreen();
    screen.WriteText("x");  // a clear in attribute 7 alone would not differ from a fresh screen
    Renderer renderer(true, ColourMode::k16, kGround);
    const std::string out = Render(renderer, screen);
    // One SGR for the whole screen: it is sent only when the attribute changes.
    EXPECT_EQ(Count(out, "\x1b[0;"), 1u) << int{p.attr};
    EXPECT_NE(out.find(p.sgr), std::string::npos) << int{p.attr};
  }
}

// The SGR sequences of `out`, in order.
std::vector<std::string> SgrSequences(std::string_view out) {
  std::vector<std::string> found;
  for (auto at = out.find("\x1b["); at != std::string_view::npos; at = out.find("\x1b[", at + 1)) {
    const auto end = out.find_first_not_of("0123456789;", at + 2);
    if (end != std::string_view::npos && out[end] == 'm') {
      found.emplace_back(out.substr(at, end + 1 - at));
    }
  }
  return found;
}

TEST(Renderer, EachModeShowsTheProgramsColours) {
  using M = ColourMode;
  const struct {
    ColourMode mode;
    std::uint8_t attr;
    const char* sgr;  // after the reset of the first paint; "" for none
  } cases[] = {
      // The VGA palette itself: title bar, ground, summary, prompt typing, failure report.
      {M::kExact, 0x4F, "\x1b[38;2;255;255;255;48;2;170;0;0m"},
      {M::kExact, 0x74, "\x1b[38;2;170;0;0;48;2;170;170;170m"},
      {M::kExact, 0x71, "\x1b[38;2;0;0;170;48;2;170;170;170m"},
      {M::kExact, 0x7E, "\x1b[38;2;255;255;85;48;2;170;170;170m"},
      {M::kExact, 0x07, "\x1b[38;2;170;170;170;48;2;0;0;0m"},
      {M::kExact, 0x86, "\x1b[38;2;170;85;0;48;2;85;85;85m"},  // brown; bit 7: bright ground
      // The nearest of colours 16-255.
      {M::k256, 0x4F, "\x1b[38;5;231;48;5;124m"},
      {M::k256, 0x74, "\x1b[38;5;124;48;5;248m"},
      {M::k256, 0x71, "\x1b[38;5;19;48;5;248m"},
      {M::k256, 0x7E, "\x1b[38;5;227;48;5;248m"},
      {M::k256, 0x07, "\x1b[38;5;248;48;5;16m"},
      {M::k256, 0x86, "\x1b[38;5;130;48;5;240m"},
      {M::k256, 0xF0, "\x1b[38;5;16;48;5;231m"},
      // The ground plain; other grounds reverse, other foregrounds bold.
      {M::kNone, 0x74, ""},
      {M::kNone, 0x4F, "\x1b[1;7m"},
      {M::kNone, 0x71, "\x1b[1m"},
      {M::kNone, 0x7F, "\x1b[1m"},
      {M::kNone, 0x07, "\x1b[1;7m"},
      {M::kNone, 0x14, "\x1b[7m"},
      {M::kNone, 0xF4, "\x1b[7m"},  // a bright light grey is white, not the ground
      {M::kNone, 0xFC, "\x1b[1;7m"},
  };
  for (const auto& c : cases) {
    console::Screen screen;
    screen.SetAttribute(c.attr);
    screen.ClearScreen();
    screen.WriteText("x");
    Renderer renderer(true, c.mode, kGround);
    const std::string out = Render(renderer, screen);
    std::vector<std::string> expected = {"\x1b[0m"};
    if (*c.sgr != '\0') expected.emplace_back(c.sgr);
    EXPECT_EQ(SgrSequences(out), expected) << Name(c.mode) << " " << int{c.attr};
    VtReplay term;
    term.Feed(out);
    ExpectCleanReplay(term);
    ExpectOnlyTheModesSgr(term, c.mode);
    EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen, true, c.mode)), "");
  }
}

TEST(Renderer, ColourModesSendOnlyThePartThatChanged) {
  const struct {
    ColourMode mode;
    const char* foreground;  // 0x74 to 0x7F: only the foreground changes
    const char* background;  // 0x7F to 0x4F: only the background
    const char* both;        // 0x4F to 0x70
    const char* back;        // 0x70 to 0x74
  } cases[] = {
      {ColourMode::kExact, "\x1b[38;2;255;255;255m", "\x1b[48;2;170;0;0m",
       "\x1b[38;2;0;0;0;48;2;170;170;170m", "\x1b[38;2;170;0;0m"},
      {ColourMode::k256, "\x1b[38;5;231m", "\x1b[48;5;124m", "\x1b[38;5;16;48;5;248m",
       "\x1b[38;5;124m"},
      // Bold, then reverse too, then reverse off (27 is shorter than 0;1), then plain (0
      // is shorter than 22).
      {ColourMode::kNone, "\x1b[1m", "\x1b[7m", "\x1b[27m", "\x1b[0m"},
  };
  for (const auto& c : cases) {
    Painted p(true, c.mode);
    p.screen.At(7, 3) = console::Cell{'a', 0x7F};
    p.screen.At(7, 4) = console::Cell{'b', 0x4F};
    p.screen.At(7, 5) = console::Cell{'c', 0x70};
    p.screen.At(7, 6) = console::Cell{'d', 0x74};
    std::string expected = "\x1b[7;3H";
    expected += c.foreground + std::string("a") + c.background + "b" + c.both + "c" + c.back + "d";
    EXPECT_EQ(p.Update(), expected) << Name(c.mode);
    // Unchanged colours, no SGR: the terminal keeps the last one.
    p.screen.At(9, 9).ch = 'e';
    EXPECT_EQ(p.Update(), "\x1b[9;9He") << Name(c.mode);
    ExpectCleanReplay(p.term);
    ExpectOnlyTheModesSgr(p.term, c.mode);
    EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen, true, c.mode)), "");
  }
  // Without colour, attributes that look alike are not sent again at all.
  Painted p(true, ColourMode::kNone);
  p.screen.At(12, 1) = console::Cell{'z', 0x4F};
  p.Update();
  p.screen.At(12, 1).attr = 0x1E;
  EXPECT_EQ(p.Update(), "");
}

TEST(Renderer, UpdatesOnlyWhatChangedAndBridgesShortGaps) {
  Painted p;
  EXPECT_EQ(p.Update(), "");
  p.screen.At(10, 40).ch = 'X';
  EXPECT_EQ(p.Update(), "\x1b[10;40HX");
  // A gap of two unchanged cells is cheaper written than jumped over.
  p.screen.At(5, 10).ch = 'a';
  p.screen.At(5, 13).ch = 'b';
  EXPECT_EQ(p.Update(), "\x1b[5;10Ha  b");
  // A long gap is jumped over.
  p.screen.At(6, 10).ch = 'a';
  p.screen.At(6, 40).ch = 'b';
  EXPECT_EQ(p.Update(), "\x1b[6;10Ha\x1b[6;40Hb");
  p.screen.At(7, 3).attr = 0x4F;
  EXPECT_EQ(p.Update(), "\x1b[7;3H\x1b[0;97;41m ");
  ExpectCleanReplay(p.term);
  EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen)), "");
}

TEST(Renderer, PageChangeCostsFarLessThanARepaint) {
  // Listing pages as the program draws them: bars on rows 1 and 25, lines in the
  // gazetteer's own layout (name padded to 40 columns, then the coordinates).
  const auto page = [](console::Screen& screen, int first, int count) {
    screen.SetAttribute(0x74);
    screen.ClearScreen();
    screen.SetAttribute(0x4F);
    screen.WriteText(std::string(80, ' '));
    screen.MoveCursor(25, 1);
    screen.WriteText(std::string(29, ' ') + "ORTSVERZEICHNIS" + std::string(36, ' '));
    screen.SetAttribute(0x74);
    screen.MoveCursor(3, 1);
    for (int i = first; i < first + count; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "     %-40s%02d\xF8%02d' N  %2d\xF8%02d' E",
                    ("Ortschaft Nummer " + std::to_string(i * 37 % 1000)).c_str(), 47 + i % 8,
                    i * 7 % 60, 6 + i % 9, i * 13 % 60);
      screen.WriteText(line);
      screen.EndLine();
    }
    screen.WriteText("\n      \xFE TASTE \xFE");
  };
  for (const ColourMode mode : kAllModes) {
    const auto repaint_size = [mode](const console::Screen& screen) {
      Renderer fresh(true, mode, kGround);
      return Render(fresh, screen, true).size();
    };
    Painted p(true, mode);
    page(p.screen, 0, 19);
    p.Update(true);
    page(p.screen, 19, 19);
    const std::size_t next_page = p.Update(true).size();
    const std::size_t next_repaint = repaint_size(p.screen);
    // A last page of one line: the cost is that of blanking the text that goes.
    page(p.screen, 38, 1);
    const std::size_t last_page = p.Update(true).size();
    const std::size_t last_repaint = repaint_size(p.screen);
    if (mode == ColourMode::kNone) {
      // A repaint sends no plain blanks, so it is the most an update may cost.
      EXPECT_LE(next_page, next_repaint);
      EXPECT_LE(last_page, last_repaint);
    } else {
      EXPECT_LT(next_page * 3, next_repaint) << Name(mode) << " " << next_page;
      EXPECT_LT(last_page * 2, last_repaint) << Name(mode) << " " << last_page;
    }
    ExpectCleanReplay(p.term);
    EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen, true, mode)), "");
  }
}

TEST(Renderer, LastColumnOfTheBottomRowNeverScrolls) {
  // Every cell filled, on a terminal exactly 80x25 that keeps a pending wrap.
  console::Screen screen;
  screen.SetAttribute(0x1E);
  for (int i = 0; i < console::kCellCount; ++i)
    screen.WriteText(std::string(1, static_cast<char>('A' + i % 26)));
  ASSERT_TRUE(screen.PendingLineEnd());
  Renderer renderer(true, ColourMode::k16, kGround);
  VtReplay term;
  term.Feed(Render(renderer, screen, true));
  ExpectCleanReplay(term);
  EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen)), "");
  // The cursor of the pending line end stands in row 24, column 80.
  EXPECT_EQ(term.CursorRow(), 24);
  EXPECT_EQ(term.CursorColumn(), 80);

  // Incremental writes into the last columns, next to each other across rows.
  screen.At(24, 80).ch = '1';
  screen.At(25, 79).ch = '2';
  screen.At(25, 80).ch = '3';
  screen.At(25, 1).ch = '4';
  std::string out;
  renderer.Render(screen, false, out);
  term.Feed(out);
  ExpectCleanReplay(term);
  EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen)), "");
  // Only the end's line end, below the screen, scrolls it.
  std::string end;
  renderer.Finish(true, end);
  term.Feed(end);
  EXPECT_EQ(term.Scrolls(), 1);
}

TEST(Renderer, RepositionsAfterGlyphsThatMayBeDrawnDoubleWidth) {
  // A terminal that draws every glyph of the codes 1 to 31 two columns wide.
  std::u32string wide;
  for (int code = 1; code < 32; ++code)
    wide += console::Cp437Glyph(static_cast<std::uint8_t>(code));
  Painted p;
  p.term.SetWideCharacters(wide);
  p.screen.MoveCursor(3, 1);
  p.screen.WriteText(
      "A\x01"
      "B\x02\x03"
      "C\x14"
      "D");
  p.screen.MoveCursor(4, 79);
  p.screen.WriteText("\x01\x02");
  p.Update();
  EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen)), "");
  // Changing only the glyph still repairs the cell that its wide form covered.
  p.screen.At(3, 2).ch = 0x0F;
  p.screen.At(10, 5).ch = 0x10;
  p.Update();
  ExpectCleanReplay(p.term);
  EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen)), "");
}

TEST(Renderer, CursorAndItsVisibility) {
  Painted p;
  p.screen.MoveCursor(5, 7);
  EXPECT_EQ(p.Update(true), "\x1b[5;7H\x1b[?25h");
  EXPECT_EQ(p.Update(true), "");  // nothing changed, nothing sent
  EXPECT_EQ(p.Update(false), "\x1b[?25l");
  EXPECT_EQ(p.Update(false), "");
  p.screen.WriteText("ab");
  EXPECT_EQ(p.Update(true), "ab\x1b[?25h");  // the terminal's cursor is already there
  EXPECT_EQ(p.term.CursorRow(), 5);
  EXPECT_EQ(p.term.CursorColumn(), 9);
  EXPECT_TRUE(p.term.CursorVisible());

  // The end puts the shell's next line below the screen, wherever the console cursor is.
  std::string end;
  p.renderer.Finish(true, end);
  EXPECT_EQ(end,
            "\x1b[0m\x1b[25;1H\x1b"
            "E\x1b[?25h");
  p.term.Feed(end);
  EXPECT_EQ(p.term.CursorRow(), 25);  // scrolled: a terminal of 25 rows
  EXPECT_EQ(p.term.CursorColumn(), 1);
  EXPECT_EQ(p.term.Scrolls(), 1);
  end.clear();
  p.renderer.Finish(false, end);
  EXPECT_EQ(end,
            "\x1b[0m\x1b[25;1H\x1b"
            "E\x1b[?25l");

  // Without a painted screen the end leaves the terminal's cursor where it is, or puts
  // it at the start of the next line after other text of ours.
  Renderer unpainted(true, ColourMode::k16, kGround);
  EXPECT_EQ(unpainted.EndBytes(true), "\x1b[0m\x1b[?25h");
  unpainted.NoteTextWritten();
  EXPECT_EQ(unpainted.EndBytes(true),
            "\x1b[0m\x1b"
            "E\x1b[?25h");
  // A paint clears that text.
  console::Screen screen;
  screen.WriteText("x");
  std::string paint;
  unpainted.Render(screen, false, paint);
  EXPECT_EQ(unpainted.EndBytes(false),
            "\x1b[0m\x1b[25;1H\x1b"
            "E\x1b[?25l");
}

TEST(Renderer, InvalidateRepaintsEverything) {
  Painted p;
  p.screen.WriteText("hello");
  p.Update();
  p.renderer.Invalidate();
  p.term.Feed("\x1b[2J");  // whatever disturbed the terminal
  const std::string out = p.Update();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u);
  EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen)), "");
}

// Random changes through the Screen's own operations, in every colour mode: an incremental
// replay, a repaint by a fresh renderer and the Screen itself must always agree, and the
// output must never hold a raw control byte, make the terminal scroll or use another
// mode's SGR.
TEST(Renderer, RandomChangesReplayToTheCells) {
  std::u32string wide;
  for (int code = 1; code < 32; ++code)
    wide += console::Cp437Glyph(static_cast<std::uint8_t>(code));

  for (const ColourMode mode : kAllModes) {
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
      SCOPED_TRACE(std::string("mode ") + Name(mode));
      std::mt19937 rng(seed);
      const auto pick = [&rng](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
      };
      const bool utf8 = seed % 4 != 0;
      const int kind = static_cast<int>(seed % 3);  // exact 80x25, larger, double-width glyphs
      VtReplay term(kind == 1 ? 40 : console::kRows, kind == 1 ? 132 : console::kColumns);
      if (kind == 2 && utf8) term.SetWideCharacters(wide);
      console::Screen screen;
      Renderer renderer(utf8, mode, kGround);
      bool visible = false;
      std::string all_output;
      constexpr int kSteps = 40;

      for (int step = 0; step < kSteps; ++step) {
        switch (pick(0, 11)) {
          case 0:
          case 1:
          case 2: {
            std::string text(static_cast<std::size_t>(pick(0, 3) == 0 ? pick(0, 200) : pick(0, 12)),
                             '\0');
            for (char& c : text) c = static_cast<char>(pick(0, 255));
            screen.WriteText(text);
            break;
          }
          case 3:
            screen.PutByte(static_cast<std::uint8_t>(pick(0, 255)), pick(0, 1) == 0);
            break;
          case 4:
            screen.MoveCursor(pick(1, console::kRows), pick(1, console::kColumns));
            break;
          case 5:
            screen.SetAttribute(static_cast<std::uint8_t>(pick(0, 255)));
            break;
          case 6:
            if (pick(0, 3) == 0) screen.ClearScreen();
            break;
          case 7:
            screen.Scroll();
            break;
          case 8:
            screen.EndLine();
            break;
          case 9:
            for (int n = pick(1, 30); n > 0; --n) {
              screen.At(pick(1, console::kRows), pick(1, console::kColumns)) = console::Cell{
                  static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
            }
            break;
          case 10:
            visible = !visible;
            break;
          case 11:
            if (pick(0, 4) == 0) renderer.Invalidate();
            break;
        }
        // Several changes between two renders; the last step always renders.
        if (step + 1 < kSteps && pick(0, 2) == 0) continue;
        const std::string out = Render(renderer, screen, visible);
        all_output += out;
        term.Feed(out);
        if (!HasPainted(renderer)) continue;
        ASSERT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen, utf8, mode)), "")
            << "seed " << seed << " step " << step;
        ASSERT_EQ(term.CursorVisible(), visible) << "seed " << seed;
        if (visible) {
          ASSERT_EQ(term.CursorRow(), screen.Row()) << "seed " << seed;
          ASSERT_EQ(term.CursorColumn(), screen.Column()) << "seed " << seed;
        }
      }
      ASSERT_TRUE(term.StrayBytes().empty())
          << "seed " << seed << ": " << term.StrayBytes().front();
      ASSERT_TRUE(term.UnknownSequences().empty()) << "seed " << seed;
      ASSERT_EQ(term.Scrolls(), 0) << "seed " << seed;
      if (!utf8) {
        ASSERT_TRUE(PrintableAsciiOrEscapes(all_output)) << "seed " << seed;
      }
      if (kind == 1) {
        // Nothing outside the top left 80x25.
        for (int row = 1; row <= 40; ++row)
          ASSERT_EQ(term.At(row, 81), VtCell{}) << "seed " << seed;
        for (int column = 1; column <= 132; ++column) {
          ASSERT_EQ(term.At(26, column), VtCell{}) << "seed " << seed;
        }
      }

      ExpectOnlyTheModesSgr(term, mode);

      if (!HasPainted(renderer)) continue;
      Renderer full(utf8, mode, kGround);
      VtReplay repainted;
      repainted.Feed(Render(full, screen, visible));
      ASSERT_EQ(FirstDifference(repainted.TopLeft(), term.TopLeft()), "") << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace mirelka::terminal
