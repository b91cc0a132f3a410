// The answers to `mirelka --help` and `mirelka --version`: plain text on standard output,
// the terminal left alone.
#pragma once

#include <optional>
#include <string_view>

#include "charset/locale_code_set.hpp"

namespace mirelka::lookup {

enum class Information { kHelp, kVersion };

// "--help" or "--version" as the whole command line; any other command line (`-h`,
// "--help" beside another word) is a search text.
std::optional<Information> RequestedInformation(int argc, const char* const* argv);

// Writes the usage or "mirelka VERSION" to `fd`; returns the exit status (0, or the
// failure number of a failing write, reported on `error_fd`).
int ShowInformation(Information information, std::string_view version, int fd, int error_fd,
                    const charset::GlyphTable& glyphs);

}  // namespace mirelka::lookup
