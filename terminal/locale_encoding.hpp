// Whether the user's locale speaks UTF-8, which decides how the screen's characters are sent.
#pragma once

#include <string_view>

namespace mirelka::terminal {

// True when `name` (a locale or code set name) names UTF-8, in any spelling and case.
bool NamesUtf8(std::string_view name);
// The locale's encoding as the environment sets it; the program's own locale stays C.
bool LocaleIsUtf8();

}  // namespace mirelka::terminal
