// Tests of the prompt's line editor.
#include "lookup/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key.hpp"
#include "console/program_exit.hpp"
#include "tests/support/cell_checks.hpp"
#include "tests/support/scripted_device.hpp"

namespace mirelka::lookup {
namespace {

using console::Key;
using testing::BlankCells;
using testing::CellsAre;
using testing::CursorAt;

constexpr std::uint8_t kTyping = 0x7E;  // yellow on light grey
constexpr Key kEnter{13, 0x1C};
constexpr Key kBackspace{8, 0x0E};
constexpr Key kEscape{27, 0x01};
constexpr Key kLeft{0, console::scan_code::kLeft};
constexpr Key kRight{0, console::scan_code::kRight};
constexpr Key kF1{0, console::scan_code::kF1};

std::vector<Key> Text(std::string_view text) {
  std::vector<Key> keys;
  for (const char ch : text) keys.push_back(Key{static_cast<std::uint8_t>(ch), 0});
  return keys;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Cursor {
  int row;
  int column;
  bool pending;
  bool visible;
  bool operator==(const Cursor&) const = default;
};

// The editor at row 3, column 23 in yellow on light grey, as the prompt starts it, on a
// light grey screen. Records the cursor at every key wait.
struct Editor {
  Editor() {
    t.console.SetColours(4, 7);
    t.console.ClearScreen();
    t.console.MoveCursor(3, 23);
    t.console.SetColours(14, 7);
    t.device.on_wait = [this](const console::Screen& s) {
      waits.push_back({s.Row(), s.Column(), s.PendingLineEnd(), t.device.shown_cursor_visible});
    };
  }
  std::string Run(const std::vector<Key>& keys) {
    for (const Key& key : keys) t.device.AddKeys({key});
    return EditLine(t.console);
  }
  const console::Screen& screen() const { return t.console.screen(); }

  testing::TestConsole t;
  std::vector<Cursor> waits;
};

TEST(EditLine, ReturnsTheTypedLine) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::string line;
  } cases[] = {
      {"Enter at once", {kEnter}, ""},
      {"blanks on both sides kept", Text("  wien  \r"), "  wien  "},
      {"Backspace", Text("Lin\bnz\r"), "Linz"},
      {"Left arrow erases", Text("ab") + std::vector{kLeft, kEnter}, "a"},
      {"keypad 4 goes by its code", {Key{'4', console::scan_code::kLeft}, kEnter}, "4"},
      {"keys without a character add code 0", {kRight, kF1, kEnter}, "\0\0"s},
      {"editing keys on nothing", {kBackspace, kLeft, kEscape, kEnter}, ""},
      {"Esc erases all, typing goes on",
       Text("abc\x1b"
            "d\r"),
       "d"},
      {"Ctrl+M is Enter",
       Text("ab\x0d"
            "cd"),
       "ab"},
      {"code page 437 letters as they come", Text("M\x81nchen \x8e\xe1\r"), "M\x81nchen \x8e\xe1"},
      {"a tab is one character", Text("a\tb\r"), "a\tb"},
  };
  for (const auto& c : cases) {
    Editor e;
    EXPECT_EQ(e.Run(c.keys), c.line) << c.what;
  }
}

// A character typed that code page 437 has no letter for is not taken; a short tone says so.
TEST(EditLine, AnUnshownCharacterIsRefusedWithATone) {
  Editor e;
  EXPECT_EQ(e.Run(Text("a") + std::vector{console::kUnshownCharacter} + Text("b\r")), "ab");
  EXPECT_TRUE(CellsAre(e.screen(), 3, 23, "ab", kTyping));
  const std::vector<console::Tone>& tones = e.t.Tones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].frequency, 400);
}

TEST(EditLine, EchoesInTheCurrentColoursWithTheCursorShown) {
  Editor e;
  EXPECT_EQ(e.Run(Text("ab\r")), "ab");
  EXPECT_TRUE(CellsAre(e.screen(), 3, 23, "ab", kTyping));
  EXPECT_TRUE(BlankCells(e.screen(), 3, 25, 80, 0x74));
  ASSERT_EQ(e.waits.size(), 3u);
  EXPECT_EQ(e.waits[0], (Cursor{3, 23, false, true}));
  EXPECT_EQ(e.waits[2], (Cursor{3, 25, false, true}));
  // Afterwards: hidden again, as before, at column 1 of the row below; nothing written.
  EXPECT_FALSE(e.t.console.CursorVisible());
  EXPECT_TRUE(CursorAt(e.screen(), 4, 1));
  EXPECT_TRUE(BlankCells(e.screen(), 4, 1, 80, 0x74));

  Editor shown;
  shown.t.console.SetCursorVisible(true);
  shown.Run({kEnter});
  EXPECT_TRUE(shown.t.console.CursorVisible());
}

TEST(EditLine, EditingKeysOnNothingLeaveTheScreenAsItWas) {
  Editor e;
  // The cell left of the input must survive: it belongs to the label.
  e.t.console.screen().At(3, 22) = {' ', 0x74};
  e.t.console.screen().At(3, 21) = {':', 0x74};
  const console::Cells before = e.screen().AllCells();
  EXPECT_EQ(e.Run({kBackspace, kLeft, kEscape, kEnter}), "");
  EXPECT_EQ(e.screen().AllCells(), before);
  ASSERT_EQ(e.waits.size(), 4u);
  for (const Cursor& at : e.waits) EXPECT_EQ(at, (Cursor{3, 23, false, true}));
}

TEST(EditLine, BackspaceStepsBackOverTheRowBoundary) {
  Editor e;
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty.push_back(static_cast<char>('A' + i % 26));
  EXPECT_EQ(e.Run(Text(sixty) + std::vector{kBackspace, kBackspace, kBackspace, kEnter}),
            sixty.substr(0, 57));
  // Characters 59 and 60 went to row 4, columns 1 and 2.
  ASSERT_EQ(e.waits.size(), 64u);
  EXPECT_EQ(e.waits[60], (Cursor{4, 3, false, true}));
  EXPECT_EQ(e.waits[61], (Cursor{4, 2, false, true}));
  EXPECT_EQ(e.waits[62], (Cursor{4, 1, false, true}));
  EXPECT_EQ(e.waits[63], (Cursor{3, 80, false, true}));
  EXPECT_TRUE(CellsAre(e.screen(), 3, 23, sixty.substr(0, 57), kTyping));
  EXPECT_TRUE(BlankCells(e.screen(), 3, 80, 80, kTyping));
  EXPECT_TRUE(BlankCells(e.screen(), 4, 1, 2, kTyping));
  EXPECT_TRUE(CursorAt(e.screen(), 4, 1));  // the row below row 3
}

TEST(EditLine, HoldsAtMost255Characters) {
  std::string full;
  for (int i = 0; i < 255; ++i) full.push_back(static_cast<char>('a' + i % 26));
  // The keys past the limit include a bell: ignored, it must not sound either.
  const std::vector<Key> typed = Text(full) + Text("y\az");

  Editor backspace;
  EXPECT_EQ(backspace.Run(typed + std::vector{kBackspace, kEnter}), full.substr(0, 254));
  // The 255th character stands at row 6, column 37; the keys after it changed nothing.
  EXPECT_EQ(backspace.waits[255], (Cursor{6, 38, false, true}));
  EXPECT_EQ(backspace.waits[258], (Cursor{6, 38, false, true}));
  EXPECT_EQ(backspace.waits[259], (Cursor{6, 37, false, true}));
  EXPECT_TRUE(backspace.t.Tones().empty());
  EXPECT_TRUE(CellsAre(backspace.screen(), 6, 1, full.substr(218, 36), kTyping));
  EXPECT_TRUE(BlankCells(backspace.screen(), 6, 37, 37, kTyping));
  EXPECT_TRUE(BlankCells(backspace.screen(), 6, 38, 80, 0x74));

  Editor escape;
  EXPECT_EQ(escape.Run(typed + std::vector{kEscape} + Text("ok\r")), "ok");
  EXPECT_TRUE(CellsAre(escape.screen(), 3, 23, "ok", kTyping));
  EXPECT_TRUE(BlankCells(escape.screen(), 3, 25, 80, kTyping));
  EXPECT_TRUE(BlankCells(escape.screen(), 4, 1, 80, kTyping));
  EXPECT_TRUE(BlankCells(escape.screen(), 5, 1, 80, kTyping));
  EXPECT_TRUE(BlankCells(escape.screen(), 6, 1, 37, kTyping));
}

TEST(EditLine, TabShowsBlanksButBackspaceStepsBackOneCell) {
  Editor e;
  EXPECT_EQ(e.Run(std::vector{Key{9, 0x0F}, kBackspace, kEnter}), "");
  ASSERT_EQ(e.waits.size(), 3u);
  EXPECT_EQ(e.waits[1], (Cursor{3, 25, false, true}));  // blanks in columns 23 and 24
  EXPECT_EQ(e.waits[2], (Cursor{3, 24, false, true}));
  EXPECT_TRUE(BlankCells(e.screen(), 3, 23, 24, kTyping));
}

TEST(EditLine, CtrlLClearsTheScreenInTheTypingColours) {
  Editor e;
  EXPECT_EQ(e.Run(Text("a\x0c"
                       "b\r")),
            "a\x0c"
            "b");
  EXPECT_TRUE(CellsAre(e.screen(), 1, 1, "b", kTyping));
  EXPECT_TRUE(BlankCells(e.screen(), 1, 2, 80, kTyping));
  for (int row = 2; row <= 25; ++row) EXPECT_TRUE(BlankCells(e.screen(), row, 1, 80, kTyping));
  EXPECT_TRUE(CursorAt(e.screen(), 2, 1));
}

TEST(EditLine, ErasingAtTheScreenCorners) {
  // At row 1, column 1 the step back stays: the blank goes into that cell.
  Editor top;
  top.t.console.MoveCursor(1, 1);
  top.t.console.screen().At(1, 1) = {'Q', 0x74};
  EXPECT_EQ(top.Run(std::vector{Key{11, 0}, kBackspace, kEnter}), "");  // 11: cursor home
  EXPECT_TRUE(BlankCells(top.screen(), 1, 1, 1, kTyping));
  EXPECT_EQ(top.waits[2], (Cursor{1, 1, false, true}));

  // A character in column 80 of row 24 leaves the pending line end; erasing it must not
  // scroll, and Enter then goes to row 25 without output.
  Editor bottom;
  bottom.t.console.screen().At(23, 1) = {'M', 0x74};
  bottom.t.console.MoveCursor(24, 80);
  EXPECT_EQ(bottom.Run(Text("a\b"
                            "b\r")),
            "b");
  EXPECT_EQ(bottom.waits[1], (Cursor{24, 80, true, true}));
  EXPECT_EQ(bottom.waits[2], (Cursor{24, 80, false, true}));
  EXPECT_TRUE(CellsAre(bottom.screen(), 23, 1, "M", 0x74));
  EXPECT_TRUE(CellsAre(bottom.screen(), 24, 80, "b", kTyping));
  EXPECT_TRUE(CursorAt(bottom.screen(), 25, 1));

  // Row 25 has no row below: the cursor stays on it.
  Editor last;
  last.t.console.MoveCursor(25, 10);
  last.Run({kEnter});
  EXPECT_TRUE(CursorAt(last.screen(), 25, 1));
}

TEST(EditLine, BreakWhileWaitingEndsTheProgram) {
  Editor e;
  e.t.device.AddText("ab");
  e.t.device.BreakAtNextWait();
  EXPECT_THROW(EditLine(e.t.console), console::ProgramEnd);
}

TEST(TakeField, FirstFieldOfALine) {
  using namespace std::string_literals;
  const struct {
    std::string line;
    std::string field;
  } cases[] = {
      {"", ""},
      {" \t\n ", ""},
      {"  wien", "wien"},
      {"wien  ", "wien  "},
      {"\t\nlinz", "linz"},
      {"wien, austria", "wien"},
      {",wien", ""},
      {"\"a, b\" c", "a, b"},
      {"  \"a, b", "a, b"},
      {"\"\"", ""},
      {"a\"b,c", "a\"b"},
      {"\rwien", "\rwien"},  // only blanks, tabs and LFs are skipped
      {"\0"s, "\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeField(c.line), c.field) << c.line;
}

}  // namespace
}  // namespace mirelka::lookup
