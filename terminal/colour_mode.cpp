// The four ways of showing the PC's colours on a terminal, and the choice of one from the
// environment the program was started in.
#include "terminal/colour_mode.hpp"

namespace mirelka::terminal {

std::optional<ColourMode> ParseColourMode(std::string_view text) {
  if (text == "exact") return ColourMode::kExact;
  if (text == "256") return ColourMode::k256;
  if (text == "16") return ColourMode::k16;
  if (text == "none") return ColourMode::kNone;
  return std::nullopt;
}

ColourMode ChooseColourMode(const ColourEnvironment& environment) {
  if (const auto forced = ParseColourMode(environment.mirelka_colours)) return *forced;
  // A user's wish for no colour outweighs what the terminal says it can do.
  if (!environment.no_color.empty() || environment.term == "dumb") return ColourMode::kNone;
  if (environment.colorterm == "truecolor" || environment.colorterm == "24bit" ||
      environment.term.ends_with("-direct")) {
    return ColourMode::kExact;
  }
  if (environment.term.find("256color") != std::string_view::npos) return ColourMode::k256;
  return ColourMode::k16;
}

}  // namespace mirelka::terminal

namespace mirelka::terminal {

bool ColourModeSettled(const ColourEnvironment& environment) {
  if (ParseColourMode(environment.mirelka_colours)) return true;
  const ColourMode mode = ChooseColourMode(environment);
  return mode == ColourMode::kExact || mode == ColourMode::kNone;
}

}  // namespace mirelka::terminal
