// Every failure the program reports: the numbers raised by name, every call site's position,
// and the reason each is given on standard error. A new failure is one entry here, plus its
// raise; the system errors' numbers are in failure/system_errors.hpp.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "failure/failure.hpp"

namespace mirelka::failure {

// Failure numbers raised by name.
inline constexpr int kArgument = 5;      // an argument out of range
inline constexpr int kOverflow = 6;      // a 16-bit counter overflowed
inline constexpr int kMemory = 7;        // no memory for a buffer or text
inline constexpr int kTooLong = 15;      // a text longer than the longest line
inline constexpr int kReadPastEnd = 62;  // a line read after the end of the data
// Numbers from here on are reported without a position.
inline constexpr int kFirstPositionless = 241;

// Call-site positions, one per place that can fail, grouped by module so that a report tells
// at a glance where it came from; the numbers never change meaning.
namespace site {
// The text console.
inline constexpr Position kSetColours = 0x1101;
inline constexpr Position kMoveCursor = 0x1102;
inline constexpr Position kPlayToneLength = 0x1103;
inline constexpr Position kPlayToneFrequency = 0x1104;
// Reading the gazetteer.
inline constexpr Position kOpenGazetteer = 0x1201;
inline constexpr Position kReadFirstBlock = 0x1202;
inline constexpr Position kReadNextBlock = 0x1203;
inline constexpr Position kLineTooLong = 0x1204;
inline constexpr Position kReadAtEnd = 0x1205;
// The command line's search text.
inline constexpr Position kSearchTextTooLong = 0x1210;
// Listing the matches.
inline constexpr Position kMatchCount = 0x1301;
inline constexpr Position kListRow = 0x1302;
// The program run.
inline constexpr Position kOutOfMemory = 0x1401;
// The plain output without a screen.
inline constexpr Position kWritePlainOutput = 0x1510;
}  // namespace site

// A reason, in a few words; "{name}" and "{max}" stand for the gazetteer's name and its
// longest line's length.
struct Reason {
  int number;         // the failure number, or 0 where `position` alone decides
  Position position;  // 0 where the number alone decides
  std::string_view text;
};

// The reasons: a call site's own first, where one number has several causes, then each
// number's; any other number "the operation failed".
inline constexpr std::array kReasons = {
    Reason{0, site::kSearchTextTooLong, "the search text is longer than {max} bytes"},
    Reason{0, site::kLineTooLong, "a line of {name} is longer than {max} bytes"},
    Reason{0, site::kWritePlainOutput, "standard output cannot be written"},
    Reason{kArgument, 0, "an argument out of range"},
    Reason{kOverflow, 0, "more than 32767 matching lines"},
    Reason{kMemory, 0, "out of memory"},
    Reason{kTooLong, 0, "a text longer than {max} bytes"},
    Reason{51, 0, "internal error"},
    Reason{53, 0, "no {name} in the current directory"},
    Reason{57, 0, "device error while reading {name}"},
    Reason{kReadPastEnd, 0, "read past the end of {name}"},
    Reason{67, 0, "too many open files"},
    Reason{68, 0, "device unavailable"},
    Reason{70, 0, "{name} is locked"},
    Reason{71, 0, "drive not ready"},
    Reason{72, 0, "read fault in {name}"},
    Reason{75, 0, "{name} cannot be opened or read (access denied or not a file)"},
    Reason{76, 0, "path to {name} not found"},
    Reason{242, 0, "out of memory"},
};

// What went wrong, in a few words ("no GEO.### in the current directory").
std::string FailureReason(const Failure& failure);

}  // namespace mirelka::failure
