// Reading the four environment settings at start-up.
#include "lookup/environment_settings.hpp"

#include <cstdlib>

namespace mirelka::lookup {

std::optional<bool> ParseSetting(const char* value) {
  if (value == nullptr) return std::nullopt;
  switch (value[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return false;
    default:
      return std::nullopt;
  }
}

EnvironmentSettings ReadEnvironmentSettings() {
  return EnvironmentSettings{
      .coprocessor = ParseSetting(std::getenv("87")),
      .snow_check = ParseSetting(std::getenv("CGASNOWCHK")),
      .hercules = ParseSetting(std::getenv("HERC")),
      .vga = ParseSetting(std::getenv("VGA")),
  };
}

}  // namespace mirelka::lookup
