// The decimal text of a 16-bit number.
#include "console/number_text.hpp"

namespace mirelka::console {

std::string NumberText(std::int16_t value) {
  const std::string digits = std::to_string(value < 0 ? -static_cast<int>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

}  // namespace mirelka::console
