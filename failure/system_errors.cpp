// System error codes to failure numbers, and errno values to system error codes.
#include "failure/system_errors.hpp"

#include <array>
#include <cerrno>

namespace mirelka::failure {

namespace {

// Failure number for system error codes 0 to 33; every code above 33 gives 75.
constexpr std::array<int, 34> kFailureBySystemError = {
    51, 75, 53, 76, 67, 75, 51, 242, 7,  242, 242, 51, 51, 51, 68, 68, 75,
    74, 53, 70, 68, 71, 51, 72, 51,  72, 72,  72,  27, 72, 72, 57, 70, 70,
};

}  // namespace

int FailureForSystemError(int system_error) {
  if (system_error < 0 || system_error >= static_cast<int>(kFailureBySystemError.size())) {
    return 75;
  }
  return kFailureBySystemError[static_cast<std::size_t>(system_error)];
}

int SystemErrorForErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return 2;  // file not found
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;  // path not found
    case EMFILE:
    case ENFILE:
      return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EISDIR:
      return 5;  // access denied
    case EBADF:
      return 6;  // invalid handle
    case ENOMEM:
      return 8;  // insufficient memory
    case EINVAL:
      return 1;  // invalid function
    case EXDEV:
      return 17;  // not the same device
    case EROFS:
      return 19;  // write-protected
    case ENXIO:
    case ENODEV:
      return 20;  // unit not recognised
// Linux names the medium's faults; other systems report them as EIO or not at all.
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return 21;  // drive not ready
#endif
    case ESPIPE:
      return 25;  // seek error
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return 26;  // media type not recognised
#endif
    // A checksum that does not match, or a file system found damaged.
    case EBADMSG:
#ifdef EUCLEAN
    case EUCLEAN:
#endif
      return 23;  // data error (CRC)
    case EIO:
      return 30;  // read fault
    // A network file system's stale handle, or a device that fails without naming how.
    case ESTALE:
#ifdef EREMOTEIO
    case EREMOTEIO:
#endif
      return 31;  // general failure
    case ETXTBSY:
      return 32;  // sharing violation
    case EWOULDBLOCK:
      return 33;  // lock violation
    default:
      return kOtherSystemError;
  }
}

}  // namespace mirelka::failure
