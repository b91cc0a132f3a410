// A failure that stops the conversion, with its one-line reason.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace mirelka::gazetteer {

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& reason) : std::runtime_error(reason) {}
};

// "what: reason of errno".
inline std::string SystemErrorText(const std::string& what, int error_number) {
  return what + ": " + std::strerror(error_number);
}

}  // namespace mirelka::gazetteer
