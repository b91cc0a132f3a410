// The four environment settings read at start-up ("87", "CGASNOWCHK", "HERC", "VGA").
// They chose coprocessor and display-adapter handling; nothing here has such hardware,
// so they are read and parsed and change nothing that is shown.
#pragma once

#include <optional>

namespace mirelka::lookup {

struct EnvironmentSettings {
  std::optional<bool> coprocessor;  // "87"
  std::optional<bool> snow_check;   // "CGASNOWCHK"
  std::optional<bool> hercules;     // "HERC"
  std::optional<bool> vga;          // "VGA"
};

// Yes for a first letter T or Y, no for F or N (either case); otherwise automatic.
std::optional<bool> ParseSetting(const char* value);
EnvironmentSettings ReadEnvironmentSettings();

}  // namespace mirelka::lookup
