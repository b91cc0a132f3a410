// A small terminal for tests that replays the renderer's output into cells.
#include "tests/support/vt_replay.hpp"

#include <algorithm>
#include <cstdio>

#include "console/cp437.hpp"

namespace mirelka::testing {

namespace {

// Replays terminal output into a grid of cells, so that what was sent can be compared with what
// should be visible. Feed takes one byte at a time through a state machine whose state, partial
// character and partial sequence live in members, so input may be cut anywhere. Text ends in
// PutChar, and finished CSI sequences go through EndSequence to the cursor, the current colours or
// Erase. Oddities are collected in stray_ and unknown_ and the replay goes on. ExpectedCells works
// out the wanted cells straight from a console screen, without using the replay.
constexpr char kEsc = '\x1b';
// Counts the leading '[' too. A longer sequence is noted as stray and dropped, and what follows is
// read as text.
constexpr std::size_t kLongestSequence = 64;

std::string Hex(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    char buffer[8];
    // The cast through unsigned char keeps a byte such as C2 from being sign-extended to FFFFFFC2
    // where char is signed.
    std::snprintf(buffer, sizeof buffer, "%s%02X", text.empty() ? "" : " ",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    text += buffer;
  }
  return text;
}

// Keeps the messages readable: "[5m" becomes "ESC [5m", and a byte 07 within it becomes "<07>".
std::string Printable(std::string_view sequence) {
  std::string text = "ESC ";
  for (char c : sequence) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      text += c;
    } else {
      // Appended piece by piece: GCC 12 sees a false overlap in "<" + std::string&&.
      text += '<';
      text += Hex(std::string_view(&c, 1));
      text += '>';
    }
  }
  return text;
}

}  // namespace

// A smaller size is raised to 24 x 80. cells_ is sized from the raised members, which works
// because rows_ and columns_ are declared before it.
VtReplay::VtReplay(int rows, int columns)
    : rows_(std::max(rows, console::kRows - 1)),
      columns_(std::max(columns, console::kColumns)),
      cells_(static_cast<std::size_t>(rows_ * columns_)) {}

VtCell& VtReplay::Cell(int row, int column) {
  // Row-major from 1-based positions: row 3, column 4 of 80 columns is index 2 * 80 + 3 = 163.
  // There is no range check, so callers must stay within the terminal.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const VtCell& VtReplay::At(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// Crops a larger terminal: the source is indexed by columns_, the result by kColumns. On a
// terminal of 24 rows the last row of the result keeps its default blanks.
VtScreen VtReplay::TopLeft() const {
  VtScreen top{};
  for (int row = 1; row <= std::min(console::kRows, rows_); ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      top[static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1))] = At(row, column);
    }
  }
  return top;
}

std::string VtReplay::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) console::AppendUtf8(text, At(row, column).ch);
  return text;
}

void VtReplay::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kText:
        if (byte == kEsc || byte < 0x20 || byte == 0x7F) {
          // A control byte or ESC cannot continue a character, so a partial one is reported before
          // the byte is handled.
          if (!utf8_.empty()) {
            stray_.push_back("broken UTF-8 " + Hex(utf8_));
            utf8_.clear();
          }
          if (byte == kEsc) {
            state_ = State::kEscape;
            sequence_.clear();
          } else {
            Control(byte);
          }
          break;
        }
        utf8_ += c;
        // A byte that cannot continue the character so far ends it as broken and starts
        // afresh.
        while (!utf8_.empty()) {
          if (const auto decoded = console::DecodeUtf8(utf8_)) {
            // C2 9B decodes to U+009B, a control and not a glyph, so it is noted and no cell is
            // written.
            if (decoded->ch >= 0x80 && decoded->ch <= 0x9F) {
              stray_.push_back("C1 control in UTF-8 " + Hex(utf8_));
            } else {
              PutChar(decoded->ch);
            }
            utf8_.clear();
          } else if (console::IsUtf8Prefix(utf8_)) {
            break;
          } else if (utf8_.size() > 1) {
            // All but the newest byte is given up, and the loop tries that byte alone. With C3
            // then 'a', C3 is reported and 'a' is still shown.
            stray_.push_back("broken UTF-8 " + Hex(utf8_.substr(0, utf8_.size() - 1)));
            utf8_.erase(0, utf8_.size() - 1);
          } else {
            // Only the byte just received is left here, and it cannot begin a character, so
            // testing `byte` is testing all of utf8_.
            stray_.push_back((byte >= 0x80 && byte <= 0x9F ? "raw C1 control " : "broken UTF-8 ") +
                             Hex(utf8_));
            utf8_.clear();
          }
        }
        break;
      case State::kEscape:
        if (byte == '[' && sequence_.empty()) {
          sequence_ += c;
          state_ = State::kCsi;
        } else if (byte == 'P' && sequence_.empty()) {
          state_ = State::kDcs;  // a device control string: a question, nothing shown
          // The entry is made when the string opens, so ControlStrings also lists one whose end
          // has not arrived yet.
          dcs_.emplace_back();
        } else if (byte >= 0x20 && byte <= 0x2F) {
          sequence_ += c;  // intermediate
        } else if (byte == 'E' && sequence_.empty()) {
          // NEL, the line end of the hand-back: column 1 of the next row, scrolling at
          // the bottom.
          column_ = 1;
          pending_wrap_ = false;
          LineFeed();
          state_ = State::kText;
        } else if (byte >= 0x30 && byte <= 0x7E) {
          sequence_ += c;
          unknown_.push_back(Printable(sequence_));
          state_ = State::kText;
        } else {
          stray_.push_back("control " + Hex(std::string_view(&c, 1)) + " inside " +
                           Printable(sequence_));
          state_ = State::kText;
        }
        break;
      case State::kDcs:
        if (byte == kEsc) {
          state_ = State::kDcsEsc;
        } else {
          dcs_.back() += c;
        }
        break;
      case State::kDcsEsc:
        if (byte == '\\') {
          state_ = State::kText;
        } else {
          // ESC without a backslash after it did not end the string, so the ESC held back by the
          // state change is put into the content with this byte.
          dcs_.back() += static_cast<char>(kEsc);
          dcs_.back() += c;
          state_ = State::kDcs;
        }
        break;
      case State::kCsi:
        if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < kLongestSequence) {
          sequence_ += c;
        } else if (byte >= 0x40 && byte <= 0x7E) {
          // Runs while sequence_ still holds everything from '[' on; only the next ESC clears it.
          EndSequence(static_cast<char>(byte));
          state_ = State::kText;
        } else {
          stray_.push_back("byte " + Hex(std::string_view(&c, 1)) + " inside " +
                           Printable(sequence_));
          state_ = State::kText;
        }
        break;
    }
  }
}

// Every byte that gets here is noted, harmless ones too: "\r\n" adds two entries. The position in
// the message is the one before the cursor moves.
void VtReplay::Control(std::uint8_t byte) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "control %02X at row %d column %d", byte, row_, column_);
  stray_.push_back(buffer);
  // The few that move the cursor act as on a real terminal, so that a replay of stray
  // output still shows its consequences.
  switch (byte) {
    case '\r':
      column_ = 1;
      pending_wrap_ = false;
      break;
    case '\n':
      LineFeed();
      pending_wrap_ = false;
      break;
    case '\b':
      if (column_ > 1) --column_;
      pending_wrap_ = false;
      break;
    default:
      break;
  }
}

// Leaves the column alone; callers that want a new line set column_ to 1 themselves. On the last
// row the cursor stays and the contents move up, losing the top row.
void VtReplay::LineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  ++scrolls_;
  std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
  // The row scrolled in takes the current background but no other attribute.
  std::fill(cells_.end() - columns_, cells_.end(), VtCell{U' ', -1, bg_});
}

void VtReplay::PutChar(char32_t ch) {
  if (pending_wrap_) {
    // The character after one in the last column goes to the next row first.
    pending_wrap_ = false;
    column_ = 1;
    LineFeed();
  }
  Cell(row_, column_) = VtCell{ch, fg_, bg_, bold_, reverse_};
  const bool wide = wide_.find(ch) != std::u32string::npos;
  // In the last column there is no cell to the right, and writing one would land in the next row.
  if (wide && column_ < columns_) Cell(row_, column_ + 1) = VtCell{U' ', fg_, bg_, bold_, reverse_};
  const int next = column_ + (wide ? 2 : 1);
  if (next > columns_) {
    // With 80 columns, a character in column 80 gives next = 81: the cursor stays at 80 and the
    // wrap waits for another character. This lets the bottom right cell be filled without
    // scrolling.
    column_ = columns_;
    pending_wrap_ = true;
  } else {
    column_ = next;
  }
}

// Expects sequence_ without its final byte and skips the '[' at index 0. "[;5" gives {-1, 5} and
// "[" gives {-1}, so the result is never empty. A byte such as '?' clears `ok`.
std::vector<int> VtReplay::Params(bool& ok) const {
  std::vector<int> params;
  ok = true;
  int value = -1;  // -1: the parameter was left out
  for (std::size_t i = 1; i < sequence_.size(); ++i) {
    const char c = sequence_[i];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) ok = false;
    } else if (c == ';') {
      params.push_back(value);
      value = -1;
    } else {
      ok = false;
    }
  }
  params.push_back(value);
  return params;
}

void VtReplay::EndSequence(char final) {
  sequence_ += final;
  const std::string_view body(sequence_);
  // Matched whole, since Params rejects the '?'.
  if (body == "[?25h" || body == "[?25l") {
    cursor_visible_ = final == 'h';
    return;
  }
  // The final byte is taken off so that Params sees parameters only, then put back so that
  // Printable reports the full sequence.
  sequence_.pop_back();
  bool ok = false;
  const std::vector<int> params = Params(ok);
  sequence_ += final;
  const auto param = [&params](std::size_t i, int absent) {
    return i < params.size() && params[i] >= 0 ? params[i] : absent;
  };
  if (ok && (final == 'H' || final == 'f') && params.size() <= 2) {
    // Left out or 0 means 1, and positions beyond the edge stop at it: "[;5H" goes to row 1,
    // column 5.
    row_ = std::clamp(std::max(param(0, 1), 1), 1, rows_);
    column_ = std::clamp(std::max(param(1, 1), 1), 1, columns_);
    pending_wrap_ = false;
  } else if (ok && final == 'm') {
    ApplySgr(params);
  } else if (ok && final == 'J' && params.size() == 1 && param(0, 0) <= 3) {
    Erase(param(0, 0));
  } else {
    unknown_.push_back(Printable(sequence_));
  }
}

void VtReplay::ApplySgr(const std::vector<int>& params) {
  const auto unknown = [this](const std::string& what) {
    unknown_.push_back("SGR " + what + " in " + Printable(sequence_));
  };
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    // A left-out parameter arrives as -1, so "ESC [m" resets just as 0 does.
    if (p <= 0) {
      fg_ = -1;
      bg_ = -1;
      bold_ = false;
      reverse_ = false;
      ++sgr_seen_.reset;
    } else if (p == 1 || p == 22) {
      bold_ = p == 1;
      ++sgr_seen_.bold;
    } else if (p == 7 || p == 27) {
      reverse_ = p == 7;
      ++sgr_seen_.reverse;
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      // 31 gives 1, and the bright 94 gives 94 - 90 + 8 = 12.
      fg_ = p == 39 ? -1 : p >= 90 ? p - 90 + 8 : p - 30;
      ++sgr_seen_.sixteen;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      bg_ = p == 49 ? -1 : p >= 100 ? p - 100 + 8 : p - 40;
      ++sgr_seen_.sixteen;
    } else if (p == 38 || p == 48) {
      // 38;5;n and 38;2;r;g;b, each value 0 to 255.
      const auto value = [&params](std::size_t at) {
        // Missing, left-out and out-of-range values all become -1, so 38;5;256 fails the tests
        // below and is reported as malformed.
        return at < params.size() && params[at] >= 0 && params[at] <= 255 ? params[at] : -1;
      };
      int colour = -1;
      std::size_t used = 0;
      if (value(i + 1) == 5 && value(i + 2) >= 0) {
        colour = value(i + 2);
        used = 2;
        ++(colour < 16 ? sgr_seen_.indexed_low : sgr_seen_.indexed);
      } else if (value(i + 1) == 2 && value(i + 2) >= 0 && value(i + 3) >= 0 && value(i + 4) >= 0) {
        // The offset keeps 24-bit colours apart from palette numbers: direct black is
        // kDirectColour, not 0.
        colour = kDirectColour + (value(i + 2) << 16) + (value(i + 3) << 8) + value(i + 4);
        used = 4;
        ++sgr_seen_.direct;
      } else {
        unknown("malformed colour " + std::to_string(p));
        // Parameters before the malformed one have already taken effect and stay so.
        return;  // the rest of the sequence cannot be trusted
      }
      (p == 38 ? fg_ : bg_) = colour;
      // Together with the loop's own step this lands on the next parameter: in 38;5;124;48 it goes
      // from index 0 to 3.
      i += used;
    } else {
      unknown("parameter " + std::to_string(p));
    }
  }
}

// Erased cells take the current background, as on xterm.
void VtReplay::Erase(int mode) {
  const auto cursor = cells_.begin() + (row_ - 1) * columns_ + (column_ - 1);
  const VtCell blank{U' ', -1, bg_};
  switch (mode) {
    case 0:
      std::fill(cursor, cells_.end(), blank);
      break;
    case 1:
      // The range includes the cursor's own cell, hence the + 1; mode 0 includes it as well.
      // Neither moves the cursor.
      std::fill(cells_.begin(), cursor + 1, blank);
      break;
    case 2:
      std::fill(cells_.begin(), cells_.end(), blank);
      break;
    default:  // 3: the scrollback only
      break;
  }
}

VtCell ExpectedCell(const console::Cell& cell, bool utf8, terminal::ColourMode mode) {
  const char32_t ch =
      utf8 ? console::Cp437Glyph(cell.ch) : static_cast<char32_t>(console::AsciiLookAlike(cell.ch));
  const int fg = cell.attr & 0x0F;
  // Bit 7 of the attribute is taken as a bright background: 0x1F is foreground 15 on 1, 0x9F is 15
  // on 9.
  const int bg = ((cell.attr >> 4) & 0x07) + ((cell.attr & 0x80) != 0 ? 8 : 0);
  // By PC colour number, written out here rather than taken from the renderer's tables.
  // The terminal's 16: blue and red swap places (1<->4, 3<->6).
  static constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  // Every entry is 16 or above, so a renderer using the low indexed colours does not match.
  static constexpr int kNearest256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                          240, 63, 83, 87, 203, 207, 227, 231};
  static constexpr int kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  switch (mode) {
    case terminal::ColourMode::k16:
      return VtCell{ch, kAnsi[fg], kAnsi[bg]};
    case terminal::ColourMode::k256:
      return VtCell{ch, kNearest256[fg], kNearest256[bg]};
    case terminal::ColourMode::kExact:
      return VtCell{ch, kDirectColour + kVga[fg], kDirectColour + kVga[bg]};
    // Without colour both colours stay at the default and only bold and reverse are left:
    // attribute 0x74 is plain, 0x7F bold, 0x14 reverse.
    case terminal::ColourMode::kNone:
      break;
  }
  // Red on light grey is plain; another foreground is bold, another background reverse.
  return VtCell{ch, -1, -1, fg != 4, bg != 7};
}

VtScreen ExpectedCells(const console::Screen& screen, bool utf8, terminal::ColourMode mode) {
  VtScreen expected{};
  const console::Cells& cells = screen.AllCells();
  // Both arrays run row by row, so one index serves both and the result compares directly with
  // TopLeft().
  for (std::size_t i = 0; i < cells.size(); ++i) expected[i] = ExpectedCell(cells[i], utf8, mode);
  return expected;
}

}  // namespace mirelka::testing
