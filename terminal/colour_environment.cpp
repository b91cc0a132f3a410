// The colour mode that the environment the program was started in asks for.
#include "terminal/colour_environment.hpp"

#include <cstdlib>
#include <string_view>

namespace mirelka::terminal {

namespace {

std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

ColourEnvironment ReadColourEnvironment() {
  return ColourEnvironment{
      .mirelka_colours = Variable("MIRELKA_COLOURS"),
      .no_color = Variable("NO_COLOR"),
      .term = Variable("TERM"),
      .colorterm = Variable("COLORTERM"),
  };
}

}  // namespace mirelka::terminal
