// Raising a failure.
#include "failure/failure.hpp"

#include "failure/catalogue.hpp"

namespace mirelka::failure {

void RaiseFailure(int number, Position position) {
  throw Failure{number, number >= kFirstPositionless ? Position{0} : position};
}

}  // namespace mirelka::failure
