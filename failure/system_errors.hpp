// The system error codes and the failure numbers they give, and the platform's errno
// values sorted into those system error codes.
#pragma once

namespace mirelka::failure {

// A system error code for errors that have no closer counterpart ("any other").
inline constexpr int kOtherSystemError = 34;

// The failure number for a system error code (0 to 255).
int FailureForSystemError(int system_error);
// The system error code for an errno value.
int SystemErrorForErrno(int error);
// Both in one: the failure number for an errno value.
inline int FailureForErrno(int error) { return FailureForSystemError(SystemErrorForErrno(error)); }

}  // namespace mirelka::failure
