// The decimal text of a 16-bit number: a blank before a number that is not negative.
#pragma once

#include <cstdint>
#include <string>

namespace mirelka::console {

// " 7" for 7, " 0" for 0, "-12" for -12.
std::string NumberText(std::int16_t value);

}  // namespace mirelka::console
