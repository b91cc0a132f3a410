// The text mode: each line of a UTF-8 text, in its order, as a gazetteer line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace mirelka::gazetteer {

struct TextJob {
  std::vector<std::string> inputs;  // "-" is standard input
  std::string output;
};

// Converts every line to code page 437 with CR LF line ends, writes the output whole
// (or not at all) and the summary to `log`. A line that is not UTF-8, or that would be
// over 8174 bytes, is reported with its number and left out. Throws Failure when no
// file is written.
void RunText(const TextJob& job, std::FILE* log);

}  // namespace mirelka::gazetteer
