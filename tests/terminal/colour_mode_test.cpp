// Tests of the colour mode chosen from the environment.
#include "terminal/colour_mode.hpp"

#include <gtest/gtest.h>

namespace mirelka::terminal {
namespace {

TEST(ColourMode, ChosenFromTheEnvironment) {
  using M = ColourMode;
  const struct {
    ColourEnvironment env;  // MIRELKA_COLOURS, NO_COLOR, TERM, COLORTERM
    ColourMode mode;
  } cases[] = {
      // What the terminal says of itself.
      {{"", "", "xterm", ""}, M::k16},
      {{"", "", "linux", ""}, M::k16},
      {{"", "", "vt100", ""}, M::k16},
      {{"", "", "", ""}, M::k16},
      {{"", "", "xterm-256color", ""}, M::k256},
      {{"", "", "screen-256color", ""}, M::k256},
      {{"", "", "tmux-256color", ""}, M::k256},
      {{"", "", "xterm-256color", "truecolor"}, M::kExact},
      {{"", "", "xterm", "24bit"}, M::kExact},
      {{"", "", "linux", "truecolor"}, M::kExact},
      {{"", "", "xterm-256color", "yes"}, M::k256},  // only the two words offer 24-bit
      {{"", "", "xterm-256color", "TrueColor"}, M::k256},
      // No colour asked for outweighs every colour the terminal offers.
      {{"", "1", "xterm-256color", "truecolor"}, M::kNone},
      {{"", "0", "xterm", ""}, M::kNone},  // any non-empty value, "0" too
      {{"", "", "dumb", "truecolor"}, M::kNone},
      {{"", "", "dumb-ish", ""}, M::k16},  // only dumb itself
      // The setting forces a mode whatever else is set...
      {{"exact", "", "dumb", ""}, M::kExact},
      {{"256", "1", "xterm", ""}, M::k256},
      {{"16", "", "xterm-256color", "truecolor"}, M::k16},
      {{"none", "", "xterm-256color", "truecolor"}, M::kNone},
      // ... and anything it does not name is ignored, the automatic choice kept.
      {{"EXACT", "", "xterm-256color", ""}, M::k256},
      {{"Exact", "", "xterm", ""}, M::k16},
      {{"true", "", "xterm-256color", ""}, M::k256},
      {{"256 ", "", "xterm", ""}, M::k16},
      {{"8", "1", "xterm", ""}, M::kNone},
      {{"no", "", "xterm-256color", "24bit"}, M::kExact},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseColourMode(c.env), c.mode)
        << "MIRELKA_COLOURS=" << c.env.mirelka_colours << " NO_COLOR=" << c.env.no_color
        << " TERM=" << c.env.term << " COLORTERM=" << c.env.colorterm;
  }
}

}  // namespace
}  // namespace mirelka::terminal
