// The reasons of the failure catalogue, with the gazetteer format's facts filled in.
#include "failure/catalogue.hpp"

#include "format/gazetteer_format.hpp"

namespace mirelka::failure {

std::string FailureReason(const Failure& failure) {
  for (const Reason& reason : kReasons) {
    if (reason.number == 0 && reason.position == failure.position) {
      return format::WithFormatFacts(reason.text);
    }
  }
  for (const Reason& reason : kReasons) {
    if (reason.position == 0 && reason.number == failure.number) {
      return format::WithFormatFacts(reason.text);
    }
  }
  return "the operation failed";
}

}  // namespace mirelka::failure
