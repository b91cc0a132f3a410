// The lookup's failure sites: the position a failure report names for each place that can fail.
#pragma once

#include "console/failure_numbers.hpp"

namespace mirelka::site {

// Reading the gazetteer.
inline constexpr FailurePosition kOpenGazetteer = 0x1201;
inline constexpr FailurePosition kReadFirstBlock = 0x1202;
inline constexpr FailurePosition kReadNextBlock = 0x1203;
inline constexpr FailurePosition kLineTooLong = 0x1204;
inline constexpr FailurePosition kReadAtEnd = 0x1205;
inline constexpr FailurePosition kFindTextStart = 0x1206;
// The command line's search text.
inline constexpr FailurePosition kSearchTextTooLong = 0x1210;
// Listing the matches.
inline constexpr FailurePosition kMatchCount = 0x1301;
inline constexpr FailurePosition kListRow = 0x1302;
// The program run.
inline constexpr FailurePosition kOutOfMemory = 0x1401;
// The plain output without a screen.
inline constexpr FailurePosition kWritePlainOutput = 0x1510;

}  // namespace mirelka::site
