// The failure report's text: as the screen shows it, and as one line for standard error with
// its reason from the failure catalogue.
#pragma once

#include <string>

#include "failure/failure.hpp"

namespace mirelka::lookup {

// The report as the screen shows it: "Error 53 at pgm-ctr: 4609" ("Error 242" for the
// numbers without a position).
std::string FailureReport(const failure::Failure& failure);

// The report as one line of text with its line feed:
// "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current directory)".
std::string FailureLine(const failure::Failure& failure);

}  // namespace mirelka::lookup
