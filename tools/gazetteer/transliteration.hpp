// The converter's names for the shared conversion of UTF-8 to code page 437
// (charset/transliteration.hpp), which the lookup uses for its search text too.
#pragma once

#include "charset/transliteration.hpp"

namespace mirelka::gazetteer {

using charset::Cp437Converter;
using charset::Cp437Text;
using charset::IsValidUtf8;

}  // namespace mirelka::gazetteer
