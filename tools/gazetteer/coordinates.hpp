// A gazetteer line: the place name in its field, then latitude and longitude in degrees
// and whole minutes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirelka::gazetteer {

// The name fills a field of 40 columns; a longer one is followed by a single blank.
inline constexpr std::size_t kNameWidth = 40;
// A listed line has five blanks before it: at most 74 bytes keep it on one 80-column row.
inline constexpr std::size_t kMaxPlaceLineBytes = 74;

// The coordinates that end every line: "50°44' N   7°06' E".
inline constexpr std::size_t kCoordinatesBytes = 18;
// The longest name whose line fits: one blank between it and the coordinates.
inline constexpr std::size_t kMaxNameBytes = kMaxPlaceLineBytes - 1 - kCoordinatesBytes;

// "50°44' N" or " 9°05' S": degrees right-aligned in two columns, the degree sign 0xF8.
// A value that rounds to 0°00' is N.
std::string FormatLatitude(double degrees);
// "  7°06' E" or "122°25' W": degrees right-aligned in three columns. 0°00' is E.
std::string FormatLongitude(double degrees);

// Latitude and longitude as a line ends in them: "50°44' N   7°06' E".
std::string FormatCoordinates(double latitude, double longitude);

// The line without its line end, or nothing when it would be over 74 bytes. `name` is
// code page 437, neither empty nor with a blank at either end.
std::optional<std::string> FormatPlaceLine(std::string_view name, double latitude,
                                           double longitude);
// Appends the line of `name` and its formatted `coordinates` (of kCoordinatesBytes).
void AppendPlaceLine(std::string& out, std::string_view name, std::string_view coordinates);

}  // namespace mirelka::gazetteer
