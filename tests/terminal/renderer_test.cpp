#include "terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "console/cp437.hpp"
#include "console/screen.hpp"
#include "tests/support/vt_replay.hpp"

namespace mirelka::console {
namespace {

using testing::ExpectedCells;
using testing::VtCell;
using testing::VtReplay;
using testing::VtScreen;

std::string Render(Renderer& renderer, const Screen& screen, bool cursor_visible = false) {
  std::string out;
  renderer.Render(screen, cursor_visible, out);
  return out;
}

// "" when equal, else where and how the replayed cells first differ from the expected.
std::string FirstDifference(const VtScreen& shown, const VtScreen& expected) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == expected[i]) continue;
    char text[160];
    std::snprintf(text, sizeof text,
                  "row %zu column %zu: shown U+%04X %d/%d, expected U+%04X %d/%d", i / kColumns + 1,
                  i % kColumns + 1, static_cast<unsigned>(shown[i].ch), shown[i].fg, shown[i].bg,
                  static_cast<unsigned>(expected[i].ch), expected[i].fg, expected[i].bg);
    return text;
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

std::size_t Count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// A screen that has been painted once, with a renderer and a replay that agree with it.
struct Painted {
  explicit Painted(bool utf8 = true) : renderer(utf8) {
    screen.SetAttribute(0x74);
    screen.ClearScreen();
    term.Feed(Render(renderer, screen));
  }
  std::string Update(bool cursor_visible = false) {
    std::string out = Render(renderer, screen, cursor_visible);
    term.Feed(out);
    return out;
  }
  Screen screen;
  Renderer renderer;
  VtReplay term;
};

TEST(Renderer, PaintsNothingUntilTheCellsFirstChange) {
  Screen screen;
  Renderer renderer(true);
  EXPECT_EQ(Render(renderer, screen), "\x1b[?25l");  // visibility starts unknown
  screen.PlaceStartCursor(25, 1);                    // scrolls blank rows: still fresh
  screen.MoveCursor(10, 10);
  EXPECT_EQ(Render(renderer, screen, true), "\x1b[?25h");
  EXPECT_EQ(Render(renderer, screen, true), "");
  EXPECT_FALSE(renderer.Painted());

  screen.WriteText("x");
  const std::string out = Render(renderer, screen);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << out;
  EXPECT_TRUE(renderer.Painted());
  VtReplay term;
  term.Feed(out);
  ExpectCleanReplay(term);
  EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen)), "");

  // Once the terminal's contents are lost, even a fresh screen is painted.
  Screen fresh;
  Renderer invalidated(true);
  invalidated.Invalidate();
  VtReplay disturbed;
  disturbed.Feed("some message");
  disturbed.Feed(Render(invalidated, fresh));
  EXPECT_TRUE(invalidated.Painted());
  EXPECT_EQ(FirstDifference(disturbed.TopLeft(), ExpectedCells(fresh)), "");
}

TEST(Renderer, EveryCodeShowsAsItsGlyphNeverAsAControlByte) {
  for (const bool utf8 : {true, false}) {
    Screen screen;
    for (int code = 0; code < 256; ++code) {
      screen.At(code / kColumns + 1, code % kColumns + 1) =
          Cell{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code)};
    }
    Renderer renderer(utf8);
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
    Screen screen;
    screen.At(1, 1).ch = c.code;
    screen.At(1, 2).ch = 'z';  // so that code 0 too differs from a fresh screen
    Renderer renderer(true);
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
    Screen screen;
    screen.At(12, 40) = Cell{'A', static_cast<std::uint8_t>(attr)};
    Renderer renderer(true);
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
    Screen screen;
    screen.SetAttribute(p.attr);
    screen.ClearScreen();
    screen.WriteText("x");  // a clear in attribute 7 alone would not differ from a fresh screen
    Renderer renderer(true);
    const std::string out = Render(renderer, screen);
    // One SGR for the whole screen: it is sent only when the attribute changes.
    EXPECT_EQ(Count(out, "\x1b[0;"), 1u) << int{p.attr};
    EXPECT_NE(out.find(p.sgr), std::string::npos) << int{p.attr};
  }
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
  const auto page = [](Screen& screen, int first, int count) {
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
  const auto repaint_size = [](const Screen& screen) {
    Renderer fresh(true);
    return Render(fresh, screen, true).size();
  };

  Painted p;
  page(p.screen, 0, 19);
  p.Update(true);
  page(p.screen, 19, 19);
  const std::size_t next_page = p.Update(true).size();
  EXPECT_LT(next_page * 3, repaint_size(p.screen)) << next_page;
  // A last page of one line: the cost is that of blanking the text that goes.
  page(p.screen, 38, 1);
  const std::size_t last_page = p.Update(true).size();
  EXPECT_LT(last_page * 2, repaint_size(p.screen)) << last_page;
  ExpectCleanReplay(p.term);
  EXPECT_EQ(FirstDifference(p.term.TopLeft(), ExpectedCells(p.screen)), "");
}

TEST(Renderer, LastColumnOfTheBottomRowNeverScrolls) {
  // Every cell filled, on a terminal exactly 80x25 that keeps a pending wrap.
  Screen screen;
  screen.SetAttribute(0x1E);
  for (int i = 0; i < kCellCount; ++i)
    screen.WriteText(std::string(1, static_cast<char>('A' + i % 26)));
  ASSERT_TRUE(screen.PendingLineEnd());
  Renderer renderer(true);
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
  renderer.Finish(screen, true, out);
  term.Feed(out);
  ExpectCleanReplay(term);
  EXPECT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen)), "");
}

TEST(Renderer, RepositionsAfterGlyphsThatMayBeDrawnDoubleWidth) {
  // A terminal that draws every glyph of the codes 1 to 31 two columns wide.
  std::u32string wide;
  for (int code = 1; code < 32; ++code) wide += Cp437Glyph(static_cast<std::uint8_t>(code));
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

  std::string end;
  p.renderer.Finish(p.screen, true, end);
  EXPECT_EQ(end, "\x1b[0m\x1b[?25h");  // the cursor already stands at 5,9
  p.screen.MoveCursor(20, 1);
  end.clear();
  p.renderer.Finish(p.screen, false, end);
  EXPECT_EQ(end, "\x1b[0m\x1b[20;1H\x1b[?25l");

  // Without a painted screen the end leaves the terminal's cursor where it is.
  Screen fresh;
  Renderer unpainted(true);
  end.clear();
  unpainted.Finish(fresh, true, end);
  EXPECT_EQ(end, "\x1b[0m\x1b[?25h");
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

// Random changes through the Screen's own operations: an incremental replay, a repaint by
// a fresh renderer and the Screen itself must always agree, and the output must never hold
// a raw control byte or make the terminal scroll.
TEST(Renderer, RandomChangesReplayToTheCells) {
  std::u32string wide;
  for (int code = 1; code < 32; ++code) wide += Cp437Glyph(static_cast<std::uint8_t>(code));

  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const auto pick = [&rng](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(rng);
    };
    const bool utf8 = seed % 4 != 0;
    const int kind = static_cast<int>(seed % 3);  // exact 80x25, larger, double-width glyphs
    VtReplay term(kind == 1 ? 40 : kRows, kind == 1 ? 132 : kColumns);
    if (kind == 2 && utf8) term.SetWideCharacters(wide);
    Screen screen;
    Renderer renderer(utf8);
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
          screen.MoveCursor(pick(1, kRows), pick(1, kColumns));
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
            screen.At(pick(1, kRows), pick(1, kColumns)) = Cell{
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
      if (!renderer.Painted()) continue;
      ASSERT_EQ(FirstDifference(term.TopLeft(), ExpectedCells(screen, utf8)), "")
          << "seed " << seed << " step " << step;
      ASSERT_EQ(term.CursorVisible(), visible) << "seed " << seed;
      if (visible) {
        ASSERT_EQ(term.CursorRow(), screen.Row()) << "seed " << seed;
        ASSERT_EQ(term.CursorColumn(), screen.Column()) << "seed " << seed;
      }
    }
    ASSERT_TRUE(term.StrayBytes().empty()) << "seed " << seed << ": " << term.StrayBytes().front();
    ASSERT_TRUE(term.UnknownSequences().empty()) << "seed " << seed;
    ASSERT_EQ(term.Scrolls(), 0) << "seed " << seed;
    if (!utf8) {
      ASSERT_TRUE(PrintableAsciiOrEscapes(all_output)) << "seed " << seed;
    }
    if (kind == 1) {
      // Nothing outside the top left 80x25.
      for (int row = 1; row <= 40; ++row) ASSERT_EQ(term.At(row, 81), VtCell{}) << "seed " << seed;
      for (int column = 1; column <= 132; ++column) {
        ASSERT_EQ(term.At(26, column), VtCell{}) << "seed " << seed;
      }
    }

    if (!renderer.Painted()) continue;
    Renderer full(utf8);
    VtReplay repainted;
    repainted.Feed(Render(full, screen, visible));
    ASSERT_EQ(FirstDifference(repainted.TopLeft(), term.TopLeft()), "") << "seed " << seed;
  }
}

// The replaying terminal itself must see the faults it is there to catch.
TEST(VtReplay, NotesControlBytesBrokenTextAndScrolls) {
  VtReplay term;
  term.Feed(
      "a\x07"
      "b\r\n");
  EXPECT_EQ(term.StrayBytes().size(), 3u);
  VtReplay c1;
  c1.Feed(
      "\xC2\x9B"
      "2J"
      "\x9B"
      "\xE2\x94");  // C1 as UTF-8, raw C1, then a split character
  EXPECT_EQ(c1.StrayBytes().size(), 2u);
  c1.Feed("\x80");  // completes U+2500
  EXPECT_EQ(c1.At(1, 3).ch, U'\u2500');
  VtReplay unknown;
  unknown.Feed(
      "\x1b[5m\x1b[1;2r\x1b"
      "7\x1b[?1049h");
  EXPECT_EQ(unknown.UnknownSequences().size(), 4u);

  // Text past the last column waits for the next character, which wraps and, at the
  // bottom, scrolls; a CUP ends the wait.
  VtReplay wrap;
  wrap.Feed("\x1b[25;80HX");
  EXPECT_TRUE(wrap.PendingWrap());
  EXPECT_EQ(wrap.Scrolls(), 0);
  wrap.Feed("\x1b[25;80HY");
  EXPECT_EQ(wrap.Scrolls(), 0);
  EXPECT_EQ(wrap.At(25, 80).ch, U'Y');
  wrap.Feed("Z");
  EXPECT_EQ(wrap.Scrolls(), 1);
  EXPECT_EQ(wrap.At(24, 80).ch, U'Y');
  EXPECT_EQ(wrap.At(25, 1).ch, U'Z');

  // Sequences split anywhere between two feeds; colours in ANSI numbers.
  VtReplay split;
  const std::string_view bytes = "\x1b[0;94;101m\x1b[3;4H\xE2\x96\xA0";
  for (char c : bytes) split.Feed(std::string_view(&c, 1));
  EXPECT_EQ(split.At(3, 4), (VtCell{U'\u25A0', 12, 9}));
  EXPECT_TRUE(split.StrayBytes().empty());
}

}  // namespace
}  // namespace mirelka::console
