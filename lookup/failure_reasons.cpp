// The failure report's text and short English reasons for the failure numbers.
#include "lookup/failure_reasons.hpp"

#include <cstdint>
#include <string>

#include "console/number_text.hpp"
#include "lookup/screen_texts.hpp"

namespace mirelka::lookup {

std::string_view FailureReason(const Failure& failure) {
  switch (failure.position) {
    case site::kSearchTextTooLong:
      return "the search text is longer than 8174 bytes";
    case site::kLineTooLong:
      return "a line of GEO.### is longer than 8174 bytes";
    case site::kWritePlainOutput:
      return "standard output cannot be written";
    default:
      break;
  }
  switch (failure.number) {
    case kFailureArgument:
      return "an argument out of range";
    case kFailureOverflow:
      return "more than 32767 matching lines";
    case kFailureMemory:
    case 242:
      return "out of memory";
    case kFailureTooLong:
      return "a text longer than 8174 bytes";
    case 51:
      return "internal error";
    case 53:
      return "no GEO.### in the current directory";
    case 57:
      return "device error while reading GEO.###";
    case kFailureReadPastEnd:
      return "read past the end of GEO.###";
    case 67:
      return "too many open files";
    case 68:
      return "device unavailable";
    case 70:
      return "GEO.### is locked";
    case 71:
      return "drive not ready";
    case 72:
      return "read fault in GEO.###";
    case 75:
      return "GEO.### cannot be opened or read (access denied or not a file)";
    case 76:
      return "path to GEO.### not found";
    default:
      return "the operation failed";
  }
}

std::string FailureReport(const Failure& failure) {
  std::string report(text::kReportHead);
  report += console::NumberText(static_cast<std::int16_t>(failure.number));
  if (failure.position != 0) {
    report += text::kReportPosition;
    report += std::to_string(failure.position);
  }
  return report;
}

std::string FailureLine(const Failure& failure) {
  std::string line = "mirelka: " + FailureReport(failure);
  line += " (";
  line += FailureReason(failure);
  line += ")\n";
  return line;
}

}  // namespace mirelka::lookup
