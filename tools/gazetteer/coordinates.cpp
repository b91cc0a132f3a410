// Latitude and longitude in whole minutes, and the line they end.
#include "tools/gazetteer/coordinates.hpp"

#include <cmath>

namespace mirelka::gazetteer {

namespace {

// One byte in code page 437, so the length of a line in bytes is also its width in columns.
constexpr char kDegreeSign = '\xF8';

// Rounds to whole minutes first and splits them afterwards, so a carry reaches the degrees:
// 50.7333 gives 3044 minutes, 50 and 44, while 7.9999 gives 480, which is 8 and 00, never 7 and
// 60.
std::string FormatAngle(double degrees, std::size_t width, char positive, char negative) {
  // Rounded half up on the magnitude: 59.5 minutes and more is the next degree.
  const auto minutes = static_cast<long>(std::round(std::fabs(degrees) * 60.0));
  // -0.005 is 0.3 minutes, rounds to 0 and so gets the positive letter.
  const char hemisphere = degrees < 0 && minutes > 0 ? negative : positive;
  std::string whole = std::to_string(minutes / 60);
  std::string out(whole.size() < width ? width - whole.size() : 0, ' ');
  out += whole;
  out += kDegreeSign;
  out += static_cast<char>('0' + minutes % 60 / 10);
  out += static_cast<char>('0' + minutes % 10);
  out += "' ";
  out += hemisphere;
  return out;
}

}  // namespace

// For values in range a latitude takes 8 bytes and a longitude 9; with the blank between them that
// makes the 18 of kCoordinatesBytes.
std::string FormatLatitude(double degrees) { return FormatAngle(degrees, 2, 'N', 'S'); }

std::string FormatLongitude(double degrees) { return FormatAngle(degrees, 3, 'E', 'W'); }

std::string FormatCoordinates(double latitude, double longitude) {
  return FormatLatitude(latitude) + ' ' + FormatLongitude(longitude);
}

void AppendPlaceLine(std::string& out, std::string_view name, std::string_view coordinates) {
  out += name;
  // "Bonn" gets 36 blanks; a name of 40 bytes or more gets one.
  out.append(name.size() < kNameWidth ? kNameWidth - name.size() : 1, ' ');
  out += coordinates;
}

std::optional<std::string> FormatPlaceLine(std::string_view name, double latitude,
                                           double longitude) {
  // A name of 55 bytes still fits: 55 + 1 + 18 = 74.
  if (name.size() > kMaxNameBytes) return std::nullopt;
  std::string line;
  line.reserve(kMaxPlaceLineBytes);
  AppendPlaceLine(line, name, FormatCoordinates(latitude, longitude));
  return line;
}

}  // namespace mirelka::gazetteer
