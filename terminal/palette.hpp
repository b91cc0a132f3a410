// The PC's 16 text colours as 24-bit colours (the VGA text palette), and the colour of the
// fixed part of the 256-colour palette nearest to each of them.
#pragma once

#include <array>
#include <cstdint>

namespace mirelka::terminal {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// By PC colour number: black, blue, green, cyan, red, magenta, brown, light grey, then the
// bright forms. Brown is not dark yellow: its green is halved.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Colours 16 to 255 of the 256-colour palette, which terminal themes leave alone: a
// 6x6x6 cube (16 + 36 r + 6 g + b, levels 0, 95, 135, 175, 215, 255), then 24 greys from
// 8 to 238 in steps of 10. (0 to 15 are the theme's 16 colours.)
constexpr Rgb Palette256(int index) {
  if (index >= 232) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  const int cube = index - 16;
  const auto level = [](int step) {
    return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step);
  };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

// The index 16-255 nearest to `colour`: the least sum of the squared differences of red,
// green and blue (distance in RGB space); the lower index on a tie. Every VGA colour
// lies within 10 of its choice in each component, so weighting the components by their
// brightness would choose the same 16.
constexpr int Nearest256(Rgb colour) {
  int best = 16;
  int best_distance = -1;
  for (int index = 16; index <= 255; ++index) {
    const Rgb candidate = Palette256(index);
    const int dr = candidate.r - colour.r;
    const int dg = candidate.g - colour.g;
    const int db = candidate.b - colour.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

// By PC colour number; made once, by the compiler.
inline constexpr std::array<std::uint8_t, 16> kNearest256 = [] {
  std::array<std::uint8_t, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<std::uint8_t>(Nearest256(kVgaPalette[i]));
  }
  return table;
}();

}  // namespace mirelka::terminal
