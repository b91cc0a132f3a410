// The failure report's text, on the screen and on standard error.
#include "lookup/failure_report.hpp"

#include <cstdint>

#include "console/number_text.hpp"
#include "failure/catalogue.hpp"
#include "lookup/screen_texts.hpp"

namespace mirelka::lookup {

std::string FailureReport(const failure::Failure& failure) {
  std::string report(text::kReportHead);
  report += console::NumberText(static_cast<std::int16_t>(failure.number));
  if (failure.position != 0) {
    report += text::kReportPosition;
    report += std::to_string(failure.position);
  }
  return report;
}

std::string FailureLine(const failure::Failure& failure) {
  std::string line = "mirelka: " + FailureReport(failure);
  line += " (";
  line += failure::FailureReason(failure);
  line += ")\n";
  return line;
}

}  // namespace mirelka::lookup
