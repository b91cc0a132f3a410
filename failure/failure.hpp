// A failure as it travels from the place that fails to the program run: its number and the
// position of its call site. RaiseFailure does not return.
#pragma once

#include <cstdint>

namespace mirelka::failure {

// A failing call site's position: a stable number per site (failure/catalogue.hpp).
using Position = std::uint16_t;

// Thrown by RaiseFailure; caught only by the program run (and by the plain output).
struct Failure {
  int number;         // 1 to 255
  Position position;  // 0 for numbers 241 and above
};

// Ends the program with the one-line failure report for `number`: it unwinds to the program
// run, so that every owner (open file, sound device, player thread, terminal) releases what
// it holds on the way.
[[noreturn]] void RaiseFailure(int number, Position position);

}  // namespace mirelka::failure
