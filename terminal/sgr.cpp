// The SGR sequences that set a terminal's rendition to that of a cell attribute, in each
// colour mode, sending only what differs from the rendition it already has.
#include "terminal/sgr.hpp"

#include <charconv>

#include "terminal/palette.hpp"

namespace mirelka::terminal {

namespace {

// PC colour numbers count blue, green, red from bit 0; ANSI counts red, green, blue.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kReverse = 2;

int Foreground(std::uint8_t attr) { return attr & 0x0F; }
// Bits 4-6, with bit 7 as the bright half: 0 to 15.
int Background(std::uint8_t attr) { return ((attr >> 4) & 0x07) | ((attr & 0x80) != 0 ? 8 : 0); }

// Appends to a fixed buffer: the longest sequence (two 24-bit colours) has 36 bytes.
class Writer {
 public:
  explicit Writer(SgrBytes& out) : out_(out) {}
  void Text(std::string_view text) {
    for (char c : text) out_.bytes[out_.size++] = c;
  }
  void Number(int value) {
    const auto result =
        std::to_chars(out_.bytes.data() + out_.size, out_.bytes.data() + out_.bytes.size(), value);
    out_.size = static_cast<std::size_t>(result.ptr - out_.bytes.data());
  }
  // Parameters after the first are separated by ';'.
  void Param(int value) {
    if (out_.size > 2) Text(";");
    Number(value);
  }

 private:
  SgrBytes& out_;
};

void Colour(Writer& w, ColourMode mode, int selector, int pc_colour) {
  w.Param(selector);
  if (mode == ColourMode::kExact) {
    const Rgb rgb = kVgaPalette[static_cast<std::size_t>(pc_colour)];
    w.Param(2);
    w.Param(rgb.r);
    w.Param(rgb.g);
    w.Param(rgb.b);
  } else {
    w.Param(5);
    w.Param(kNearest256[static_cast<std::size_t>(pc_colour)]);
  }
}

// Foreground bits 0-3 take the normal (30-37) or bright (90-97) colours; background bits
// 4-6 with bit 7 as the bright background (100-107), never as blink.
void Sixteen(Writer& w, std::uint8_t attr) {
  const int fg = Foreground(attr);
  const int bg = Background(attr);
  w.Param(0);
  w.Param((fg < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(fg & 0x07)]);
  w.Param((bg < 8 ? 40 : 100) + kAnsiColour[static_cast<std::size_t>(bg & 0x07)]);
}

// Each flag switched on or off on its own, or a reset and the flags that are on,
// whichever is shorter.
void Flags(Writer& w, std::uint8_t from, std::uint8_t to) {
  const auto length = [](int param) -> std::size_t { return param >= 10 ? 3 : 2; };  // with ';'
  const bool bold = (to & kBold) != 0;
  const bool reverse = (to & kReverse) != 0;
  const bool bold_changes = ((from ^ to) & kBold) != 0;
  const bool reverse_changes = ((from ^ to) & kReverse) != 0;
  const std::size_t by_change =
      (bold_changes ? length(bold ? 1 : 22) : 0) + (reverse_changes ? length(reverse ? 7 : 27) : 0);
  const std::size_t by_reset = length(0) + (bold ? length(1) : 0) + (reverse ? length(7) : 0);
  if (by_reset < by_change) {
    w.Param(0);
    if (bold) w.Param(1);
    if (reverse) w.Param(7);
  } else {
    if (bold_changes) w.Param(bold ? 1 : 22);
    if (reverse_changes) w.Param(reverse ? 7 : 27);
  }
}

}  // namespace

std::uint8_t Look(ColourMode mode, std::uint8_t plain, std::uint8_t attr) {
  if (mode != ColourMode::kNone) return attr;
  std::uint8_t flags = 0;
  if (Foreground(attr) != Foreground(plain)) flags |= kBold;
  if (Background(attr) != Background(plain)) flags |= kReverse;
  return flags;
}

SgrBytes SgrChange(ColourMode mode, std::uint8_t plain, int from, std::uint8_t to) {
  SgrBytes out;
  const bool reset = from < 0;
  const auto from_attr = static_cast<std::uint8_t>(reset ? plain : from);
  if (!reset && Look(mode, plain, from_attr) == Look(mode, plain, to)) return out;
  Writer w(out);
  w.Text("\x1b[");
  switch (mode) {
    case ColourMode::k16:
      Sixteen(w, to);
      break;
    case ColourMode::k256:
    case ColourMode::kExact:
      if (reset || Foreground(from_attr) != Foreground(to)) Colour(w, mode, 38, Foreground(to));
      if (reset || Background(from_attr) != Background(to)) Colour(w, mode, 48, Background(to));
      break;
    case ColourMode::kNone:
      // The default rendition is the plain look.
      Flags(w, reset ? std::uint8_t{0} : Look(mode, plain, from_attr), Look(mode, plain, to));
      break;
  }
  if (out.size == 2) return SgrBytes{};  // nothing to change
  w.Text("m");
  return out;
}

}  // namespace mirelka::terminal
