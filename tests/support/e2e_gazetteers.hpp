// Small gazetteers that the end-to-end tests run the program on.
#pragma once

#include <string>

namespace mirelka::testing {

// 25 lines that all match "Bonn": more than a page of 19, so the page-full prompt comes.
inline std::string TwentyFiveBonns() {
  std::string lines;
  for (int i = 0; i < 25; ++i) lines += "Bonn " + std::to_string(i) + "\r\n";
  return lines;
}

}  // namespace mirelka::testing
