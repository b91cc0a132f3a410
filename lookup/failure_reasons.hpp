// The failure report's text, and short English reasons for the failure numbers for the
// report on standard error when there is no screen to show it on.
#pragma once

#include <string>
#include <string_view>

#include "console/program_exit.hpp"
#include "lookup/failure_sites.hpp"

namespace mirelka::lookup {

// The report as the screen shows it: "Error 53 at pgm-ctr: 4609" ("Error 242" for the
// numbers without a position).
std::string FailureReport(const Failure& failure);

// What went wrong, in a few words ("GEO.### not found"); the call site refines it where
// one number has several causes.
std::string_view FailureReason(const Failure& failure);

// The report as one line of text with its line feed:
// "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current directory)".
std::string FailureLine(const Failure& failure);

}  // namespace mirelka::lookup
