// Tests of the system error codes and the failure numbers they give.
#include "failure/system_errors.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace mirelka::failure {
namespace {

TEST(FailureCodes, SystemErrorTable) {
  const struct {
    int system_error;
    int failure;
  } cases[] = {{0, 51},  {1, 75},  {2, 53},  {3, 76},   {4, 67},  {5, 75},  {6, 51},
               {7, 242}, {8, 7},   {9, 242}, {10, 242}, {11, 51}, {14, 68}, {15, 68},
               {16, 75}, {17, 74}, {18, 53}, {19, 70},  {20, 68}, {21, 71}, {22, 51},
               {23, 72}, {24, 51}, {25, 72}, {26, 72},  {27, 72}, {28, 27}, {29, 72},
               {30, 72}, {31, 57}, {32, 70}, {33, 70},  {34, 75}, {83, 75}, {255, 75}};
  for (const auto& c : cases) {
    EXPECT_EQ(FailureForSystemError(c.system_error), c.failure) << c.system_error;
  }
}

TEST(FailureCodes, ErrnoValuesSortIntoSystemErrors) {
  const struct {
    int error;
    int failure;
  } cases[] = {{ENOENT, 53},    {ENOTDIR, 76},  {EMFILE, 67},    {ENFILE, 67},  {EACCES, 75},
               {EPERM, 75},     {EISDIR, 75},   {ENOMEM, 7},     {EIO, 72},     {ENXIO, 68},
               {ENOMEDIUM, 71}, {ETXTBSY, 70},  {EOVERFLOW, 75}, {EBADMSG, 72}, {EUCLEAN, 72},
               {ESTALE, 57},    {EREMOTEIO, 57}};
  for (const auto& c : cases) EXPECT_EQ(FailureForErrno(c.error), c.failure) << c.error;
}

}  // namespace
}  // namespace mirelka::failure
