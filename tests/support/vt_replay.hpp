// A small terminal for tests: replays what the renderer sends (CUP, SGR with 16, 256 and
// 24-bit colours, bold and reverse video, ED, cursor visibility, NEL, UTF-8 text with the
// pending wrap after the last column) into cells of (character, colours, bold, reverse),
// and notes everything a real terminal would do differently from what the renderer means:
// raw control bytes, sequences it does not know, broken UTF-8, and scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.hpp"
#include "terminal/colour_mode.hpp"

namespace mirelka::testing {

// Colours are the terminal's 16 colour numbers in ANSI order (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 the bright forms), 16-255 the rest of
// the 256-colour palette, kDirectColour + 0xRRGGBB a 24-bit colour, -1 the default.
inline constexpr int kDirectColour = 1 << 24;

struct VtCell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const VtCell&) const = default;
};

// How often each kind of SGR parameter was sent.
struct SgrSeen {
  int sixteen = 0;      // 30-37, 39, 40-47, 49, 90-97, 100-107
  int indexed_low = 0;  // 38;5;n or 48;5;n with n below 16 (the theme's colours)
  int indexed = 0;      // 38;5;n or 48;5;n with n from 16 to 255
  int direct = 0;       // 38;2;r;g;b or 48;2;r;g;b
  int bold = 0;         // 1, 22
  int reverse = 0;      // 7, 27
  int reset = 0;        // 0 or empty
};

using VtScreen = std::array<VtCell, console::kCellCount>;  // the top left 80x25, row by row

class VtReplay {
 public:
  // A terminal of `rows` x `columns` (at least 24 x 80), blank in default colours.
  explicit VtReplay(int rows = console::kRows, int columns = console::kColumns);

  // Bytes as the terminal receives them; sequences and UTF-8 may be split between calls.
  void Feed(std::string_view bytes);
  // Characters in `wide` take two columns, as on a terminal that draws them double
  // width: the cell to the right of one is overdrawn with a blank.
  void SetWideCharacters(std::u32string wide) { wide_ = std::move(wide); }

  // 1-based, anywhere on the terminal.
  const VtCell& At(int row, int column) const;
  VtScreen TopLeft() const;
  // The characters of a row (of the whole terminal width) in UTF-8.
  std::string RowText(int row) const;

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorVisible() const { return cursor_visible_; }
  bool PendingWrap() const { return pending_wrap_; }

  // Control bytes (C0, DEL, C1 raw or in UTF-8) outside any sequence, and bytes that are
  // not valid UTF-8, each described once.
  const std::vector<std::string>& StrayBytes() const { return stray_; }
  // Well-formed sequences this terminal does not interpret (ignored), and SGR parameters
  // other than those of SgrSeen (blink, for one).
  const std::vector<std::string>& UnknownSequences() const { return unknown_; }
  const SgrSeen& SgrParameters() const { return sgr_seen_; }
  // How many times text output or a line feed scrolled the terminal.
  int Scrolls() const { return scrolls_; }
  // The device control strings sent (ESC P ... ESC \), without their framing.
  const std::vector<std::string>& ControlStrings() const { return dcs_; }

 private:
  enum class State { kText, kEscape, kCsi, kDcs, kDcsEsc };
  void PutChar(char32_t ch);
  void Control(std::uint8_t byte);
  void EndSequence(char final);
  void ApplySgr(const std::vector<int>& params);
  void Erase(int mode);
  void LineFeed();
  VtCell& Cell(int row, int column);
  std::vector<int> Params(bool& ok) const;

  int rows_;
  int columns_;
  std::vector<VtCell> cells_;
  std::u32string wide_;
  int row_ = 1;
  int column_ = 1;
  bool pending_wrap_ = false;
  bool cursor_visible_ = true;
  int fg_ = -1;
  int bg_ = -1;
  bool bold_ = false;
  bool reverse_ = false;
  SgrSeen sgr_seen_;
  State state_ = State::kText;
  std::string sequence_;  // the bytes of the sequence being read, after ESC
  std::string utf8_;      // an incomplete UTF-8 character
  std::vector<std::string> stray_;
  std::vector<std::string> unknown_;
  int scrolls_ = 0;
  std::vector<std::string> dcs_;
};

// The cells a correct replay of `screen` shows: each code as its glyph (or its ASCII
// look-alike without UTF-8), its attribute as the colours (or, without colour, the bold
// and reverse video) of `mode`.
VtScreen ExpectedCells(const console::Screen& screen, bool utf8 = true,
                       terminal::ColourMode mode = terminal::ColourMode::k16);
VtCell ExpectedCell(const console::Cell& cell, bool utf8 = true,
                    terminal::ColourMode mode = terminal::ColourMode::k16);

}  // namespace mirelka::testing
