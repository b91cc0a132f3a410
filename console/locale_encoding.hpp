// Whether the user's locale speaks UTF-8: it decides how code page 437 text is written
// out (UTF-8 glyphs, or printable ASCII look-alikes).
#pragma once

#include <string_view>

namespace mirelka::console {

// The character encoding the environment's LC_CTYPE selects is UTF-8. A locale that is
// named but not installed here still counts by its name. The program's own locale is
// left as it was.
bool LocaleIsUtf8();
// Whether a locale name such as "de_DE.UTF-8" or "C.utf8" names UTF-8.
bool NamesUtf8(std::string_view name);

}  // namespace mirelka::console
